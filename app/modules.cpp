// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/modules.h"

#include "app/astro.h"
#include "astro/primitives.h"
#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/panelcontroller.h"
#include "astro/searchmodel.h"
#include "astro/session.h"
#include "geo/object.h"
#include "global/object.h"
#include "text/loader.h"
#include "ui/testprobe.h"
#include "ui/ui.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace app {

namespace {
// The window's state, built once; it goes with the application object, after the window.
QPointer<astro::Session> session;
} // namespace

void registerModules()
{
    astro::init();
    Astro::registerTypes();
    if (!session) {
        session = new astro::Session(QCoreApplication::instance());
    }
    qmlRegisterSingletonInstance("Astro", 1, 0, "Session", session.data());
    UI::registerTypes();
    text::Loader::registerTypes();
    geo::Object::registerTypes();
    global::Object::registerTypes();
}

void startTestProbe(QQuickWindow* window)
{
    auto* probe = ui::TestProbe::fromEnvironment(window);
    if (!probe) {
        return;
    }
    probe->registerObject(QStringLiteral("UI"), window);
    probe->registerObject(QStringLiteral("Global"), Global());
    probe->registerSingleton(QStringLiteral("Geo"), QStringLiteral("Geo"), QStringLiteral("Geo"));
    probe->registerSingleton(QStringLiteral("TextLoader"), QStringLiteral("Text"),
                             QStringLiteral("TextLoader"));
    if (session) {
        probe->registerObject(QStringLiteral("session"), session);
        probe->registerObject(QStringLiteral("panel"), session->panel());
        probe->registerObject(QStringLiteral("calculation"), session->calculation());
        probe->registerObject(QStringLiteral("calendarModel"), session->calendar());
        probe->registerObject(QStringLiteral("searchModel"), session->search());
    }
}

} // namespace app
