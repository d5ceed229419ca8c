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
        m_entries.append(CalendarEntry(new Ephemeris(this), new Ephemeris(this), 0));
    }
    if (auto* app = QCoreApplication::instance()) {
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
    const QDate first(date.year(), date.month(), 1);
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!first.isValid() || first == m_activeMonth) {
            return;
        }
        m_activeMonth = first;
    }
    emit activeMonthChanged(localNoon(first));
    updateEntries();
}

CalendarEntry CalendarModel::entry(int index) const
{
    return m_entries.value(index);
}

QDate CalendarModel::gridStart(const QDate& month)
{
    const QDate first(month.year(), month.month(), 1);
    int back = (first.dayOfWeek() + 6) % 7;
    if (back == 0) {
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
    m_stop = true;
    m_queue.post([this, request] { updateEntriesAsync(request); }, 0);
}

bool CalendarModel::superseded(qlonglong request) const
{
    return m_stop.load() || m_closing.load() || m_request.load() != request;
}

CalendarModel::RecordValues CalendarModel::computeRecord(Calculation& calculation,
                                                         const QDateTime& t, QDateTime& prev,
                                                         QDateTime& next)
{
    RecordValues values;
    if (!t.isValid() || !isSupportedDate(t.date())) {
        return values;
    }
    if (!(t < next)) {
        prev = next;
        next = calculation.nextLunarPhaseTime(t, 0.0, 1440);
    }
    values.time = t;
    values.prevNewMoon = prev;
    values.nextNewMoon = next;
    values.longitude = calculation.position(t).longitude();
    values.phase = calculation.phase(t);
    values.ayanamsa = calculation.ayanamsa(t);
    return values;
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
    if (pointer.isNull() || !isSupportedDate(month)) {
        return;
    }
    const LibraryErrorScope errors;
    const QDate start = gridStart(month);
    const Calculation::Lease calculation = Calculation::lease(pointer);
    if (!calculation || m_closing.load()) {
        return;
    }

    const qlonglong version = ++m_entriesVersion;
    emit entriesVersionChanged(version);

    // Some zones skip midnight: the day then starts at the first instant that exists.
    const QDateTime t0 = firstInstantFrom(start);
    QDateTime prev = calculation->previousLunarPhaseTime(t0, 0.0, 1440);
    QDateTime next = calculation->nextLunarPhaseTime(t0, 0.0, 1440);
    int computed = 0;
    for (int i = 0; i < Cells; ++i) {
        if (superseded(request) || calculation->isStopping()) {
            break;
        }
        const QDate day = start.addDays(i);
        const RecordValues first = computeRecord(*calculation.get(), day.startOfDay(), prev, next);
        const RecordValues second =
            computeRecord(*calculation.get(), lastMinuteOf(day), prev, next);
        QMetaObject::invokeMethod(
            this, [this, i, first, second, version] { applyCell(i, first, second, version); },
            Qt::QueuedConnection);
        ++computed;
    }
    if (computed == 0) {
        return;
    }

    const QDateTime d0 = firstInstantFrom(start);
    const QDateTime d1 = firstInstantFrom(start.addDays(Cells));
    QVector<QDateTime> ends;
    calculation->voidOfCourseEnds(d0, d1, ends, m_stop);
    for (const QDateTime& end : qAsConst(ends)) {
        if (superseded(request)) {
            break;
        }
        const VoidOfCourse period = calculation->voidOfCourse(end);
        if (period.zodiac() < 0 || period.start() < d0 || !(period.start() < d1)) {
            continue; // starts outside the grid (or the search was stopped)
        }
        const int index = int(start.daysTo(period.start().date()));
        QMetaObject::invokeMethod(
            this, [this, index, period, version] { applyVoid(index, period, version); },
            Qt::QueuedConnection);
    }
    if (!superseded(request) && computed == Cells && !calculation->isStopping()) {
        QMetaObject::invokeMethod(
            this,
            [this, version] {
                if (version == m_entriesVersion.load()) {
                    emit entriesCompleted(version);
                }
            },
            Qt::QueuedConnection);
    }
}

void CalendarModel::applyCell(int index, const RecordValues& first, const RecordValues& second,
                              qlonglong version)
{
    if (version != m_entriesVersion.load()) {
        return; // a newer computation has started: this cell would mix two months
    }
    CalendarEntry& entry = m_entries[index];
    const auto write = [](Ephemeris* record, const RecordValues& values) {
        record->setTime(values.time);
        record->setPrevNewMoon(values.prevNewMoon);
        record->setNextNewMoon(values.nextNewMoon);
        record->setLongitude(values.longitude);
        record->setPhase(values.phase);
        record->setAyanamsa(values.ayanamsa);
    };
    write(entry.first(), first);
    entry.first()->setVoidZodiac(-1);
    write(entry.second(), second);
    entry = CalendarEntry(entry.first(), entry.second(), version);
    emit entryChanged(index, entry);
}

void CalendarModel::applyVoid(int index, const VoidOfCourse& period, qlonglong version)
{
    if (version != m_entriesVersion.load()) {
        return;
    }
    CalendarEntry& entry = m_entries[index];
    entry.first()->setVoidStart(period.start());
    entry.first()->setVoidEnd(period.end());
    entry.first()->setVoidZodiac(period.zodiac());
    entry = CalendarEntry(entry.first(), entry.second(), version);
    emit entryChanged(index, entry);
}

} // namespace astro
