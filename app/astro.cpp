// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/astro.h"

#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/searchmodel.h"
#include "astro/ephemeris.h"
#include "astro/metatypes.h"
#include "astro/monthgrid.h"
#include "astro/panelcontroller.h"
#include "astro/session.h"
#include "astro/primitives.h"
#include "export/exporter.h"

#include <QQmlEngine>

Astro::Astro(QObject* parent) : QObject(parent) {}

double Astro::julianDay(const QDateTime& time) const
{
    // The conversion itself is done by the astro library; localTime below is the matching
    // conversion in the other direction.
    return astro::julianDayFromLocalTime(time);
}

QDateTime Astro::localTime(double jd) const
{
    return astro::localTimeFromJulianDay(jd);
}

void Astro::registerTypes()
{
    // This runs before any QML type is registered.
    astro::registerMetaTypes();

    constexpr const char* uri = "Astro";
    // Every type goes under the "Astro" module, version 1.0. The exporter class is seen from QML
    // under the name CalendarExport.
    qmlRegisterType<astro::Ephemeris>(uri, 1, 0, "Ephemeris");
    qmlRegisterType<astro::Calculation>(uri, 1, 0, "Calculation");
    qmlRegisterType<astro::CalendarModel>(uri, 1, 0, "CalendarModel");
    qmlRegisterType<astro::MonthGrid>(uri, 1, 0, "MonthGrid");
    qmlRegisterType<astro::SearchModel>(uri, 1, 0, "SearchModel");
    qmlRegisterType<astro::PanelController>(uri, 1, 0, "PanelController");
    qmlRegisterType<ical::Exporter>(uri, 1, 0, "CalendarExport");
    // The factory is called for each engine that asks, so each engine gets its own new Astro built
    // with no parent.
    qmlRegisterSingletonType<Astro>(uri, 1, 0, "Astro",
                                    [](QQmlEngine*, QJSEngine*) -> QObject* { return new Astro(); });
}
