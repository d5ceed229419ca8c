// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/session.h"

#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/panelcontroller.h"
#include "astro/searchmodel.h"

#include <QQmlEngine>

namespace astro {

// Makes the calculation, panel, calendar and search model as children of the session, ties the
// panel's and the calendar's day to each other, and only then hands each of the three the
// calculation.
Session::Session(const QVector3D& observer, QObject* parent)
    : QObject(parent),
      m_calculation(new Calculation(this)),
      m_panel(new PanelController(this)),
      m_calendar(new CalendarModel(this)),
      m_search(new SearchModel(this))
{
    // C++ ownership on all five keeps QML's collector from freeing objects that the destructor
    // deletes itself.
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(m_calculation),
                       static_cast<QObject*>(m_panel), static_cast<QObject*>(m_calendar),
                       static_cast<QObject*>(m_search)}) {
        QQmlEngine::setObjectOwnership(o, QQmlEngine::CppOwnership);
    }
    m_calculation->setObjectName(QStringLiteral("calculation"));
    m_panel->setObjectName(QStringLiteral("panel"));
    m_calendar->setObjectName(QStringLiteral("calendarModel"));
    m_search->setObjectName(QStringLiteral("searchModel"));
    m_calculation->setBody(QStringLiteral("moon"));
    m_calculation->setObserverVector(observer);

    // Run once before connecting so that the calendar starts on the panel's day.
    panelMoved();
    connect(m_panel, &PanelController::dateTimeChanged, this, &Session::panelMoved);
    connect(m_calendar, &CalendarModel::selectedDateChanged, this, &Session::daySelected);
    // A new observer changes every computed value, so both views recompute.
    connect(m_calculation, &Calculation::observerVectorChanged, this, [this] {
        m_calendar->refresh();
        m_panel->refresh();
    });
    m_search->setCalculation(m_calculation);
    m_calendar->setCalculation(m_calculation);
    m_panel->setCalculation(m_calculation);
}

Session::~Session()
{
    // The users of the calculation go first: their workers stop and are waited for, so none
    // holds the calculation while it goes.
    disconnect(m_calendar, nullptr, this, nullptr);
    disconnect(m_panel, nullptr, this, nullptr);
    // With both disconnected, a calendar signal during these deletions cannot reach daySelected,
    // which reads m_panel.
    delete m_panel;
    delete m_search;
    delete m_calendar;
    delete m_calculation;
}

void Session::panelMoved()
{
    const QDate day = m_panel->dateTime().date();
    // Moving the time within the same day leaves the calendar alone. This check also ends the echo
    // from daySelected.
    if (!day.isValid() || day == m_panelDay) {
        return;
    }
    m_panelDay = day;
    m_calendar->setSelectedDate(day);
    m_calendar->setActiveMonth(day);
}

void Session::daySelected()
{
    const QDate day = m_calendar->selectedDate();
    // The panel is already on this day, as after panelMoved set it, so the echo stops here.
    if (day == m_panel->dateTime().date()) {
        return;
    }
    m_panel->showDay(day);
}

} // namespace astro
