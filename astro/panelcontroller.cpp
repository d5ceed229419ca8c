// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/panelcontroller.h"

#include "astro/calculation.h"
#include "astro/ephemeris.h"
#include "astro/primitives.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace astro {

namespace {

// "MM/dd/yyyy hh:mm", blanks around "/" allowed.
const QRegularExpression& typedPattern()
{
    // Captures month, day, year, hour and minute in that order; built once and reused by every
    // call.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})\s*/\s*(\d{1,2})\s*/\s*(\d{4})\s+(\d{1,2}):(\d{2})\s*$)"));
    return pattern;
}

} // namespace

PanelController::PanelController(QObject* parent) : QObject(parent)
{
    m_clock = [] { return QDateTime::currentDateTime(); };
    m_minuteTimer.setSingleShot(true);
    m_minuteTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_minuteTimer, &QTimer::timeout, this, &PanelController::tick);
    // Fires BusyDelayMs after a request and shows busy only if the request is still unanswered
    // then; take stops it when the answer comes first.
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(BusyDelayMs);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] { setBusy(m_pending); });

    m_dateTime = currentMinute();
    m_wallClock = m_dateTime.time();
    // The controller starts following the clock, at the current minute.
    m_now = true;
    armMinuteTimer();
}

PanelController::~PanelController()
{
    // The record is also a child of this object; deleting it here takes it out of the children
    // list before the base destructor runs.
    delete m_entry;
}

void PanelController::setCalculation(Calculation* calculation)
{
    if (calculation == m_calculation) {
        return;
    }
    // On the first call m_answers holds no connection and the disconnect does nothing.
    disconnect(m_answers);
    m_calculation = calculation;
    if (calculation) {
        // Queued even from the same thread, so take always runs from the event loop, after the
        // calculation's call has returned.
        m_answers = connect(calculation, &Calculation::ephemerisCalculated, this,
                            &PanelController::take, Qt::QueuedConnection);
    }
    emit calculationChanged();
    // Asks the new calculation for the shown instant; with none set nothing is asked.
    refresh();
}

QString PanelController::format()
{
    return QStringLiteral("MM / dd / yyyy hh:mm");
}

QString PanelController::text() const
{
    return m_dateTime.toString(format());
}

QDateTime PanelController::resolveLocal(const QDate& date, const QTime& clock, bool* skipped)
{
    if (skipped) {
        *skipped = false;
    }
    if (!date.isValid() || !clock.isValid()) {
        return {};
    }
    const QDateTime exact = localDateTime(date, clock);
    if (exact.isValid()) {
        return exact;
    }
    if (skipped) {
        *skipped = true;
    }
    // The offset in force a day earlier is the one before the change.
    const QDateTime before = localDateTime(date.addDays(-1), clock);
    // When the day before has no valid local time either, offset 0 (UTC) is used.
    const int offset = before.isValid() ? before.offsetFromUtc() : 0;
    const QDateTime instant = QDateTime(date, clock, Qt::OffsetFromUTC, offset).toUTC();
    return exactLocalTime(instant);
}

QString PanelController::skippedHint(const QDate& date, const QTime& clock, const QDateTime& shown)
{
    // Shows only hh:mm when the time landed on the typed day, the full date and time when it moved
    // to another day.
    return tr("%1 does not exist here (the clocks skip it); showing %2.")
        .arg(QDateTime(date, clock).toString(format()),
             shown.date() == date ? shown.toString(QStringLiteral("hh:mm")) : shown.toString(format()));
}

void PanelController::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    if (m_now) {
        tick();
    }
}

QDateTime PanelController::currentMinute() const
{
    return Ephemeris::toMinute(exactLocalTime(m_clock()));
}

void PanelController::armMinuteTimer()
{
    if (!m_now) {
        m_minuteTimer.stop();
        return;
    }
    // Woken just after the next minute starts, not polled: an idle window does no work.
    const qint64 ms = m_clock().toMSecsSinceEpoch();
    // The double modulo keeps the remainder non-negative for times before the epoch; at 125,000 ms
    // past the epoch the remainder is 5,000 and the wait 55,000; exactly on a minute it is a full
    // 60,000.
    const qint64 untilNext = 60000 - ((ms % 60000) + 60000) % 60000;
    // The 20 ms margin makes the wake land after the minute has begun, so currentMinute reads the
    // new minute rather than the old one.
    m_minuteTimer.start(int(untilNext) + 20);
}

void PanelController::tick()
{
    if (!m_now) {
        return;
    }
    const QDateTime minute = currentMinute();
    // QDateTime equality compares instants only, so the offset is checked too, to catch a zone
    // change that leaves the instant as it was.
    if (minute != m_dateTime || minute.offsetFromUtc() != m_dateTime.offsetFromUtc()) {
        move(minute, true);
    }
    m_wallClock = QTime(minute.time().hour(), minute.time().minute());
    armMinuteTimer();
}

void PanelController::setNow(bool now)
{
    if (now == m_now) {
        return;
    }
    m_now = now;
    emit nowChanged();
    if (now) {
        // Following the clock drops any hint left from a refused step or typed time.
        setHint({});
        tick();
    } else {
        m_minuteTimer.stop();
    }
}

bool PanelController::move(const QDateTime& time, bool fromClock)
{
    if (!time.isValid() || !isSupportedDate(time.date())) {
        return false;
    }
    if (!fromClock) {
        // Now is switched off before the equality check, so a user move to the instant already
        // shown still stops following the clock.
        setNow(false);
    }
    if (time == m_dateTime && time.offsetFromUtc() == m_dateTime.offsetFromUtc()) {
        return true;
    }
    m_dateTime = time;
    emit dateTimeChanged();
    refresh();
    return true;
}

void PanelController::jumpTo(const QDateTime& time)
{
    if (!time.isValid()) {
        return;
    }
    // The exact instant is kept, seconds included; m_wallClock takes only its hour and minute for
    // later day steps.
    const QDateTime local = exactLocalTime(time);
    setHint({});
    if (move(local, false)) {
        m_wallClock = QTime(local.time().hour(), local.time().minute());
    }
}

void PanelController::showDay(const QDate& day)
{
    // The day already shown is ignored, so a reselect does not undo an hour step or a typed time.
    if (!day.isValid() || day == m_dateTime.date()) {
        return;
    }
    bool skipped = false;
    const QDateTime time = resolveLocal(day, m_wallClock, &skipped);
    if (!time.isValid() || !isSupportedDate(time.date())) {
        return;
    }
    setHint(skipped ? skippedHint(day, m_wallClock, time) : QString());
    move(time, false);
}

void PanelController::stepDays(int days)
{
    const QDate day = m_dateTime.date().addDays(days);
    bool skipped = false;
    QDateTime time = resolveLocal(day, m_wallClock, &skipped);
    // A day the zone skips whole: the wanted time lands on the day after, so the step goes on
    // past the gap instead of standing still (or going back) when stepping backwards.
    if (days < 0 && time.isValid() && time.date() > day) {
        time = resolveLocal(day.addDays(-1), m_wallClock, &skipped);
    }
    if (!time.isValid() || !isSupportedDate(time.date())) {
        setHint(tr("Beyond the computed years."));
        return;
    }
    // A day the zone skipped whole is stepped over like any other: the grid lacks it too.
    setHint(skipped && time.date() == day ? skippedHint(day, m_wallClock, time) : QString());
    move(time, false);
}

void PanelController::stepHours(int hours)
{
    // The step goes through UTC, so it counts real hours: one hour on from 01:30 on a day whose
    // clocks jump from 02:00 to 03:00 lands on 03:30.
    const QDateTime time = exactLocalTime(m_dateTime.toUTC().addSecs(qint64(hours) * 3600));
    if (!time.isValid() || !isSupportedDate(time.date())) {
        setHint(tr("Beyond the computed years."));
        return;
    }
    setHint({});
    if (move(time, false)) {
        // Hour steps set the wall-clock time that later day steps keep.
        m_wallClock = QTime(time.time().hour(), time.time().minute());
    }
}

bool PanelController::enter(const QString& text)
{
    const QRegularExpressionMatch match = typedPattern().match(text);
    if (!match.hasMatch()) {
        setNow(false);
        setHint(tr("Type the date and time as MM/dd/yyyy hh:mm."));
        return false;
    }
    const QDate date(match.captured(3).toInt(), match.captured(1).toInt(),
                     match.captured(2).toInt());
    const QTime clock(match.captured(4).toInt(), match.captured(5).toInt());
    if (!date.isValid() || !clock.isValid()) {
        setNow(false);
        setHint(tr("There is no such date or time."));
        return false;
    }
    bool skipped = false;
    const QDateTime time = resolveLocal(date, clock, &skipped);
    // Both the typed date and the resolved one must lie in range, since a skipped time can move
    // the resolved one to the next day.
    if (!time.isValid() || !isSupportedDate(time.date()) || !isSupportedDate(date)) {
        setNow(false);
        setHint(tr("Beyond the computed years."));
        return false;
    }
    // The typed time becomes the wall-clock time, even when it was skipped and the shown time
    // differs.
    m_wallClock = clock;
    setHint(skipped ? skippedHint(date, clock, time) : QString());
    move(time, false);
    return true;
}

void PanelController::refresh()
{
    if (!m_calculation || !m_dateTime.isValid()) {
        return;
    }
    // Every call asks again and records the number; take discards by comparing numbers, so the
    // numbers handed out here must rise with each call.
    m_request = m_calculation->fullEphemeris(m_dateTime);
    m_asked.push_back(m_request);
    m_pending = true;
    // The delay counts from the first unanswered request: a running timer is not restarted, and an
    // already shown busy stays.
    if (!m_busyTimer.isActive() && !m_busy) {
        m_busyTimer.start();
    }
}

void PanelController::take(Ephemeris* record)
{
    if (!record) {
        return;
    }
    const qulonglong request = record->request();
    // Requests replaced while waiting are never answered.
    while (!m_asked.empty() && m_asked.front() < request) {
        m_asked.pop_front();
    }
    if (m_asked.empty() || m_asked.front() != request) {
        return; // someone else's
    }
    m_asked.pop_front();
    // Not the answer to the newest request: an older instant, or the same one for an old place.
    if (request != m_request) {
        record->deleteLater();
        return;
    }
    // The controller, not QML's garbage collector, owns the record from here on.
    QQmlEngine::setObjectOwnership(record, QQmlEngine::CppOwnership);
    record->setParent(this);
    Ephemeris* previous = m_entry;
    m_entry = record;
    // The pending flag and the timer are cleared before entryChanged, so a late busy timer cannot
    // set busy after the answer.
    m_pending = false;
    m_busyTimer.stop();
    emit entryChanged();
    setBusy(false);
    if (previous) {
        // QML may still read it until its bindings take the new one.
        previous->deleteLater();
    }
}

void PanelController::setHint(const QString& hint)
{
    if (hint == m_hint) {
        return;
    }
    m_hint = hint;
    emit hintChanged();
}

void PanelController::setBusy(bool busy)
{
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    emit busyChanged();
}

} // namespace astro
