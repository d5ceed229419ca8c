// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QVector3D>

namespace astro {

class Calculation;
class CalendarModel;
class PanelController;
class SearchModel;

// What the window shows, in one place: the calculation for the observer, the panel, the month
// and the search, and how they move each other. The panel's day selects that day in the
// calendar and shows its month; a day selected in the calendar moves the panel there at its
// wall-clock time; a new place computes the panel and the month again.
class Session : public QObject
{
    Q_OBJECT
    Q_PROPERTY(astro::Calculation* calculation READ calculation CONSTANT)
    Q_PROPERTY(astro::PanelController* panel READ panel CONSTANT)
    Q_PROPERTY(astro::CalendarModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(astro::SearchModel* search READ search CONSTANT)
public:
    // observer: the place the first records are computed for (the calculation's vector).
    explicit Session(const QVector3D& observer = QVector3D(), QObject* parent = nullptr);
    ~Session() override;

    Calculation* calculation() const { return m_calculation; }
    PanelController* panel() const { return m_panel; }
    CalendarModel* calendar() const { return m_calendar; }
    SearchModel* search() const { return m_search; }

private:
    void panelMoved();
    void daySelected();

    Calculation* m_calculation = nullptr;
    PanelController* m_panel = nullptr;
    CalendarModel* m_calendar = nullptr;
    SearchModel* m_search = nullptr;
    // The panel's day last handed to the calendar: the clock's minute ticks must not pull a
    // user who browses another month back to today, only a new day does.
    QDate m_panelDay;
};

} // namespace astro
