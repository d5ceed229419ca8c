// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calendarmodel.h"

#include "astro/ephemeris.h"
#include "astro/primitives.h"

#include <QCoreApplication>

namespace astro {

namespace {

// Noon exists on every day in every zone, and stays on its day whatever the offset.
QDateTime localNoon(const QDate& date)
{
    return QDateTime(date, QTime(12, 0), Qt::LocalTime);
}

} // namespace

CalendarModel::CalendarModel(QObject* parent)
    : QObject(parent), m_selectedDate(QDate::currentDate()), m_activeMonth(QDate::currentDate())
{
    m_entries.reserve(Cells);
    for (int i = 0; i < Cells; ++i) {
        // Each cell owns two Ephemeris children: one for the day's start and one for its last
        // minute. A version of 0 marks a cell not yet computed.
        m_entries.append(CalendarEntry(new Ephemeris(this), new Ephemeris(this), 0));
    }
    m_days = gridDays(m_activeMonth);
    if (auto* app = QCoreApplication::instance()) {
        // On quit, any running computation is stopped. Results still queued are discarded, and the
        // tracker is closed without waiting.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_closing = true;
            m_stop = true;
            m_tasks.close();
        });
    }
}

CalendarModel::~CalendarModel()
{
    m_closing = true;
    m_stop = true;
    // The destructor waits, because running tasks still read and write this object's members.
    m_tasks.closeAndWait();
}

Calculation* CalendarModel::calculation() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_calculation.data();
}

void CalendarModel::setCalculation(Calculation* calculation)
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_calculation == calculation) {
            return;
        }
        m_calculation = calculation;
    }
    emit calculationChanged(calculation);
}

void CalendarModel::setSelectedDate(const QDate& date)
{
    // An invalid or unchanged date does nothing. The signal carries noon of the new date.
    if (!date.isValid() || m_selectedDate == date) {
        return;
    }
    m_selectedDate = date;
    emit selectedDateChanged(localNoon(date));
}

QDateTime CalendarModel::selectedDateTime() const
{
    return localNoon(m_selectedDate);
}

void CalendarModel::setSelectedDateTime(const QDateTime& time)
{
    if (time.isValid()) {
        // The time is converted to local time first, so an instant given in another zone selects
        // the local day.
        setSelectedDate(time.toLocalTime().date());
    }
}

QDateTime CalendarModel::activeMonthDateTime() const
{
    return localNoon(activeMonth());
}

void CalendarModel::setActiveMonthDateTime(const QDateTime& time)
{
    if (time.isValid()) {
        setActiveMonth(time.toLocalTime().date());
    }
}

QDate CalendarModel::activeMonth() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_activeMonth;
}

void CalendarModel::setActiveMonth(const QDate& date)
{
    // Any day is reduced to the first of its month, so the 17th becomes the 1st. An invalid date
    // gives an invalid first and returns below.
    const QDate first(date.year(), date.month(), 1);
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!first.isValid() || first == m_activeMonth) {
            return;
        }
        m_activeMonth = first;
    }
    // The grid is rebuilt only when the month changes, and then every entry is recomputed.
    m_days = gridDays(first);
    emit activeMonthChanged(localNoon(first));
    updateEntries();
}

CalendarEntry CalendarModel::entry(int index) const
{
    // An out-of-range index gives a default-constructed entry.
    return m_entries.value(index);
}

QDate CalendarModel::day(int index) const
{
    return m_days.value(index);
}

QVector<QDate> CalendarModel::gridDays(const QDate& month)
{
    QVector<QDate> days;
    if (!month.isValid()) {
        return days;
    }
    days.reserve(Cells);
    // The loop runs until Cells days are collected, so a skipped day extends the grid by one day
    // at its end.
    for (QDate d = gridStart(month); days.size() < Cells; d = d.addDays(1)) {
        // A day the zone skipped has no first instant of its own.
        if (firstInstantFrom(d).date() == d) {
            days.append(d);
        }
    }
    return days;
}

QDate CalendarModel::gridStart(const QDate& month)
{
    const QDate first(month.year(), month.month(), 1);
    // Qt numbers Monday 1 through Sunday 7, so back counts the days since the previous Monday. A
    // Wednesday gives 2 and a Sunday gives 6.
    int back = (first.dayOfWeek() + 6) % 7;
    if (back == 0) {
        // A month that starts on a Monday still shows the whole week before it.
        back = 7;
    }
    return first.addDays(-back);
}

void CalendarModel::refresh()
{
    updateEntries();
}

void CalendarModel::terminate()
{
    // The running computation stops; one asked for after it still runs.
    m_stop = true;
}

void CalendarModel::updateEntries()
{
    // The number first, then the flag: a computation that clears the flag and then finds
    // its number still the last cannot miss a newer request.
    const qlonglong request = ++m_request;
    // The raised flag makes a running computation break out of its loop. The posted task clears
    // the flag again when it starts.
    m_stop = true;
    m_queue.post([this, request] { updateEntriesAsync(request); }, 0);
}

bool CalendarModel::superseded(qlonglong request) const
{
    // A computation is superseded when it was stopped, the model is closing, or a newer request
    // was made.
    return m_stop.load() || m_closing.load() || m_request.load() != request;
}

void CalendarModel::updateEntriesAsync(qlonglong request)
{
    m_stop = false;
    if (m_request.load() != request) {
        return; // a newer request waits behind this one
    }
    // Read now, not when asked: the month of the newest request.
    QDate month;
    QPointer<Calculation> pointer;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        month = m_activeMonth;
        pointer = m_calculation;
    }
    // With no calculation, or an unsupported month, nothing is emitted and the cells keep their
    // previous values.
    if (pointer.isNull() || !isSupportedDate(month)) {
        return;
    }
    const LibraryErrorScope errors;
    const QVector<QDate> days = gridDays(month);
    // The lease keeps the calculation alive for the rest of this task. It is empty if the
    // calculation is gone or stopping.
    const Calculation::Lease calculation = Calculation::lease(pointer);
    if (!calculation || m_closing.load()) {
        return;
    }

    // The new version makes current() reject cells still queued from an older computation.
    const qlonglong version = ++m_entriesVersion;
    emit entriesVersionChanged(version);

    // Some zones skip midnight: the day then starts at the first instant that exists.
    DayRecorder recorder(*calculation.get(), firstInstantFrom(days.first()));
    int computed = 0;
    for (int i = 0; i < Cells; ++i) {
        if (superseded(request) || calculation->isStopping()) {
            break;
        }
        const QDate day = days.at(i);
        // Each day is sampled twice: at its start and at its last minute.
        const DayValues first = recorder.at(day.startOfDay());
        const DayValues second = recorder.at(lastMinuteOf(day));
        // The values are computed on the worker and applied on the model's thread. They are
        // applied only if they are still current when they arrive.
        QMetaObject::invokeMethod(
            this,
            [this, i, first, second, request, version] {
                if (current(request, version)) {
                    applyCell(i, first, second, version);
                }
            },
            Qt::QueuedConnection);
        ++computed;
    }
    // If nothing was computed before a stop, the void-of-course search is skipped too.
    if (computed == 0) {
        return;
    }

    const QDateTime d0 = firstInstantFrom(days.first());
    // The search range is half-open: from the first instant of the first grid day up to the first
    // instant of the day after the last.
    const QDateTime d1 = firstInstantFrom(days.last().addDays(1));
    QVector<QDateTime> ends;
    // m_stop is passed as the cancel flag, so terminate() or a newer request also ends the search.
    calculation->voidOfCourseEnds(d0, d1, ends, m_stop);
    for (const QDateTime& end : qAsConst(ends)) {
        if (superseded(request)) {
            break;
        }
        const VoidOfCourse period = calculation->voidOfCourse(end);
        // A negative sign marks a period that was not found.
        if (period.zodiac() < 0 || period.start() < d0 || !(period.start() < d1)) {
            continue; // starts outside the grid (or the search was stopped)
        }
        // A period is assigned to the cell of the local day on which it starts.
        const int index = days.indexOf(exactLocalTime(period.start()).date());
        if (index < 0) {
            continue;
        }
        QMetaObject::invokeMethod(
            this,
            [this, index, period, request, version] {
                if (current(request, version)) {
                    applyVoid(index, period, version);
                }
            },
            Qt::QueuedConnection);
    }
    // entriesCompleted is sent only when all Cells cells were computed and nothing stopped the
    // run.
    if (!superseded(request) && computed == Cells && !calculation->isStopping()) {
        QMetaObject::invokeMethod(
            this,
            [this, request, version] {
                if (current(request, version)) {
                    emit entriesCompleted(version);
                }
            },
            Qt::QueuedConnection);
    }
}

bool CalendarModel::current(qlonglong request, qlonglong version) const
{
    // Once a newer request is made, or a newer computation has started, a cell of this one
    // would mix two months in the grid.
    return request == m_request.load() && version == m_entriesVersion.load();
}

void CalendarModel::applyCell(int index, const DayValues& first, const DayValues& second,
                              qlonglong version)
{
    CalendarEntry& entry = m_entries[index];
    first.writeTo(*entry.first());
    // The void sign is cleared here. The queued applyVoid calls were posted after every applyCell,
    // so they run after it and can set the sign again for this version.
    entry.first()->setVoidZodiac(-1);
    second.writeTo(*entry.second());
    // The entry is rebuilt with the new version while keeping the same Ephemeris objects, so the
    // cell records which computation filled it.
    entry = CalendarEntry(entry.first(), entry.second(), version);
    emit entryChanged(index, entry);
}

void CalendarModel::applyVoid(int index, const VoidOfCourse& period, qlonglong version)
{
    CalendarEntry& entry = m_entries[index];
    // Only the first Ephemeris of a cell holds the void-of-course period.
    entry.first()->setVoidStart(period.start());
    entry.first()->setVoidEnd(period.end());
    entry.first()->setVoidZodiac(period.zodiac());
    entry = CalendarEntry(entry.first(), entry.second(), version);
    emit entryChanged(index, entry);
}

} // namespace astro
