// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "astro/calculation.h"
#include "astro/dayrecord.h"
#include "common/tasktracker.h"

#include <QDate>
#include <QDateTime>
#include <mutex>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <atomic>

namespace astro {

class Ephemeris;

// One calendar day: its record at 00:00 (which also carries the void period starting that
// day) and at 23:59, and the computation that produced them.
class CalendarEntry
{
    Q_GADGET
    Q_PROPERTY(astro::Ephemeris* first READ first CONSTANT)
    Q_PROPERTY(astro::Ephemeris* second READ second CONSTANT)
    Q_PROPERTY(qlonglong version READ version CONSTANT)
public:
    CalendarEntry() = default;
    CalendarEntry(Ephemeris* first, Ephemeris* second, qlonglong version)
        : m_first(first), m_second(second), m_version(version)
    {
    }
    Ephemeris* first() const { return m_first; }
    Ephemeris* second() const { return m_second; }
    qlonglong version() const { return m_version; }

private:
    Ephemeris* m_first = nullptr;
    Ephemeris* m_second = nullptr;
    qlonglong m_version = 0;
};

// The six-week month grid, computed in the background and announced cell by cell.
// The 84 records are written only on the GUI thread: the worker computes plain values and
// hands them over by queued calls, so QML never reads a record while it is being written.
class CalendarModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(astro::Calculation* calculation READ calculation WRITE setCalculation NOTIFY
                   calculationChanged)
    // Qt hands a QDate to QML as midnight UTC, which reads as the day before west of UTC:
    // QML sees the day at local noon instead and gives back any time of the day it means.
    Q_PROPERTY(QDateTime selectedDate READ selectedDateTime WRITE setSelectedDateTime NOTIFY
                   selectedDateChanged)
    Q_PROPERTY(QDateTime activeMonth READ activeMonthDateTime WRITE setActiveMonthDateTime NOTIFY
                   activeMonthChanged)
    Q_PROPERTY(qlonglong entriesVersion READ entriesVersion NOTIFY entriesVersionChanged)
public:
    static constexpr int Cells = 42;

    explicit CalendarModel(QObject* parent = nullptr);
    ~CalendarModel() override;

    Calculation* calculation() const;
    void setCalculation(Calculation* calculation);
    QDate selectedDate() const { return m_selectedDate; }
    void setSelectedDate(const QDate& date);
    // The first of the month.
    QDate activeMonth() const;
    void setActiveMonth(const QDate& date);
    // The same days as local noon; an invalid value is ignored.
    QDateTime selectedDateTime() const;
    void setSelectedDateTime(const QDateTime& time);
    QDateTime activeMonthDateTime() const;
    void setActiveMonthDateTime(const QDateTime& time);
    qlonglong entriesVersion() const { return m_entriesVersion.load(); }

    CalendarEntry entry(int index) const;
    // The day of a cell of the active month's grid (invalid outside 0..41).
    QDate day(int index) const;
    // The Monday that opens the grid of the month holding date.
    static QDate gridStart(const QDate& month);
    // The 42 days of that grid, from its Monday on: days that exist in the local time zone
    // only (a zone moving across the date line skips one whole), so every cell is a real day.
    static QVector<QDate> gridDays(const QDate& month);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void terminate();

signals:
    void calculationChanged(Calculation* calculation);
    void selectedDateChanged(QDateTime selectedDate);
    void activeMonthChanged(QDateTime activeMonth);
    void entriesVersionChanged(qlonglong entriesVersion);
    void entryChanged(int index, CalendarEntry entry);
    // A computation ran to its end, void-of-course periods included.
    void entriesCompleted(qlonglong version);

private:
    void updateEntries();
    void updateEntriesAsync(qlonglong request);
    bool superseded(qlonglong request) const;
    // On the GUI thread.
    bool current(qlonglong request, qlonglong version) const;
    void applyCell(int index, const DayValues& first, const DayValues& second, qlonglong version);
    void applyVoid(int index, const VoidOfCourse& period, qlonglong version);

    mutable std::mutex m_stateMutex; // the calculation pointer and the active month
    QPointer<Calculation> m_calculation;
    QDate m_selectedDate;
    QDate m_activeMonth;
    QVector<CalendarEntry> m_entries;
    QVector<QDate> m_days; // of the active month's grid; GUI thread only
    std::atomic<qlonglong> m_entriesVersion{0}; // of the computation started last
    // Counts the requests: a computation whose number is no longer the last stops or does
    // not start; m_stop tells the running one at once (also raised by terminate).
    std::atomic<qlonglong> m_request{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closing{false}; // quit or destruction: no computation runs any more
    quillaret::TaskTracker m_tasks;
    quillaret::SerialQueue m_queue{m_tasks}; // one computation at a time, the newest waiting
};

} // namespace astro

Q_DECLARE_METATYPE(astro::CalendarEntry)
