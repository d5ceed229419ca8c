// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/monthgrid.h"

#include "astro/calendarmodel.h"
#include "astro/ephemeris.h"
#include "astro/primitives.h"

#include <QLocale>

namespace astro {

namespace {

// Noon keeps clear of a local midnight that a clock change may skip, so the result stays on the
// given date; an invalid date gives an invalid QDateTime.
QDateTime localNoon(const QDate& date)
{
    return date.isValid() ? QDateTime(date, QTime(12, 0), Qt::LocalTime) : QDateTime();
}

// Months are kept and compared as their first day, so any two dates of one month give equal keys;
// an invalid date gives year and month 0, hence an invalid result that showMonth rejects.
QDate firstOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

// The record's own day: a cell is matched by the day its record was computed for, so a record
// never lands on another day's row, whatever order the cells arrive in.
QDate recordDay(const CalendarEntry& entry)
{
    // The first record with a valid time decides, the second is the fallback; an entry with
    // neither gives an invalid date, which rowOf turns into -1, so takeEntry drops it.
    for (const Ephemeris* record : {entry.first(), entry.second()}) {
        if (record != nullptr && record->time().isValid()) {
            return exactLocalTime(record->time()).date();
        }
    }
    return QDate();
}

} // namespace

MonthGrid::MonthGrid(QObject* parent)
    : QAbstractListModel(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
    // Single-shot and precise: armMidnight starts it afresh after every wake with the exact time
    // left, so a coarse timer's slack cannot make the day change late.
    m_midnight.setSingleShot(true);
    m_midnight.setTimerType(Qt::PreciseTimer);
    connect(&m_midnight, &QTimer::timeout, this, &MonthGrid::updateToday);
    // Today is read before the first fill, so the first rows a view reads already carry the right
    // TodayRole.
    m_today = m_clock().date();
    // m_rows starts empty, so this first call resets the model; without a calendar the grid still
    // shows the current month.
    showMonth(m_today);
    armMidnight();
}

MonthGrid::~MonthGrid() = default;

int MonthGrid::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, and no row has children.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant MonthGrid::data(const QModelIndex& index, int role) const
{
    // Rejects out-of-range rows and child indexes, so the at() below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = m_rows.at(index.row());
    // Lunar and zodiac roles answer 0 and -1 while the row holds no record, the same values a view
    // gets for a day past the computed range.
    const bool shown = row.hasRecord;
    switch (role) {
    case Qt::DisplayRole:
    case DayNumberRole:
        return row.day.day();
    case DayRole:
        return localNoon(row.day);
    case InMonthRole:
        // Days of the neighbouring months fill the grid's ends; their first of month differs from
        // m_month, so they answer false.
        return firstOfMonth(row.day) == m_month;
    case TodayRole:
        return row.day == m_today;
    case SelectedRole:
        return row.day == m_selected;
    case HasRecordRole:
        return row.hasRecord;
    case CurrentRole:
        return isCurrent(row);
    case FirstLunarDayRole:
        return shown ? row.firstLunarDay : 0;
    case SecondLunarDayRole:
        return shown ? row.secondLunarDay : 0;
    case FirstZodiacRole:
        return shown ? row.firstZodiac : -1;
    case SecondZodiacRole:
        return shown ? row.secondZodiac : -1;
    case VoidStartRole:
        return row.voidStart;
    case VoidEndRole:
        return row.voidEnd;
    case VoidZodiacRole:
        return row.voidZodiac;
    default:
        return {};
    }
}

QHash<int, QByteArray> MonthGrid::roleNames() const
{
    // Replaces the default names, so Qt::DisplayRole has no name here; a delegate reads dayNumber
    // instead.
    return {
        {DayRole, "day"},
        {DayNumberRole, "dayNumber"},
        {InMonthRole, "inMonth"},
        {TodayRole, "today"},
        {SelectedRole, "selected"},
        {HasRecordRole, "hasRecord"},
        {CurrentRole, "current"},
        {FirstLunarDayRole, "firstLunarDay"},
        {SecondLunarDayRole, "secondLunarDay"},
        {FirstZodiacRole, "firstZodiac"},
        {SecondZodiacRole, "secondZodiac"},
        {VoidStartRole, "voidStart"},
        {VoidEndRole, "voidEnd"},
        {VoidZodiacRole, "voidZodiac"},
    };
}

void MonthGrid::setCalendar(CalendarModel* calendar)
{
    if (m_calendar == calendar) {
        return;
    }
    // m_connections holds only the connections made below, so other connections between the two
    // objects are left alone.
    for (const auto& connection : qAsConst(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_calendar = calendar;
    if (calendar != nullptr) {
        m_connections = {
            connect(calendar, &CalendarModel::activeMonthChanged, this,
                    [this] { showMonth(m_calendar->activeMonth()); }),
            connect(calendar, &CalendarModel::selectedDateChanged, this, &MonthGrid::takeSelected),
            // Announced from the computing thread, queued here ahead of its cells.
            connect(calendar, &CalendarModel::entriesVersionChanged, this,
                    &MonthGrid::takeVersion),
            connect(calendar, &CalendarModel::entryChanged, this,
                    [this](int, const CalendarEntry& entry) { takeEntry(entry); }),
            connect(calendar, &CalendarModel::entriesCompleted, this,
                    [this](qlonglong version) {
                        // The completion is kept by version; updateComplete counts it only while
                        // it matches the newest announced version.
                        m_completed = version;
                        updateComplete();
                    }),
            connect(calendar, &QObject::destroyed, this,
                    [this] {
                        // The calendar is gone, so its connections are forgotten rather than
                        // disconnected, and the grid announces it has none.
                        m_connections.clear();
                        m_calendar = nullptr;
                        emit calendarChanged(nullptr);
                    }),
        };
        // Version and selection are taken before the catch-up loop, so takeEntry compares cells
        // against the calendar's current version.
        m_version = calendar->entriesVersion();
        m_selected = calendar->selectedDate();
        // Whether the current version already ran to its end is not known here, so complete stays
        // false until the next entriesCompleted.
        m_completed = -1;
        showMonth(calendar->activeMonth());
        // What the calendar computed before it was handed over.
        for (int i = 0; i < CalendarModel::Cells; ++i) {
            const CalendarEntry entry = calendar->entry(i);
            // Cells of an older computation, or from before any computation (version 0), are
            // skipped; each kept cell lands on its own day through recordDay.
            if (entry.version() == m_version && m_version > 0) {
                takeEntry(entry);
            }
        }
    }
    emit calendarChanged(calendar);
}

QDateTime MonthGrid::month() const
{
    return localNoon(m_month);
}

QString MonthGrid::title() const
{
    const QLocale locale;
    // The standalone month name is the form a locale uses for a heading, followed by the
    // four-digit year.
    return locale.standaloneMonthName(m_month.month()) + QLatin1Char(' ')
           + locale.toString(m_month, QStringLiteral("yyyy"));
}

QDate MonthGrid::day(int row) const
{
    // An out-of-range row gives an invalid date, which select ignores.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).day : QDate();
}

void MonthGrid::next()
{
    // The grid never moves itself: it asks the calendar, whose activeMonthChanged comes back
    // through showMonth; without a calendar nothing happens.
    if (m_calendar) {
        m_calendar->setActiveMonth(m_month.addMonths(1));
    }
}

void MonthGrid::previous()
{
    if (m_calendar) {
        m_calendar->setActiveMonth(m_month.addMonths(-1));
    }
}

void MonthGrid::today()
{
    if (m_calendar) {
        m_calendar->setActiveMonth(m_today);
    }
}

void MonthGrid::select(int row)
{
    // An invalid row, or having no calendar, leaves the selection as it is.
    const QDate date = day(row);
    if (!m_calendar || !date.isValid()) {
        return;
    }
    m_calendar->setSelectedDate(date);
    // Also when the day was selected already and the user browsed away from its month.
    m_calendar->setActiveMonth(date);
}

void MonthGrid::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    // updateToday both rereads the day and rearms the midnight timer against the new clock.
    updateToday();
}

qint64 MonthGrid::msecsToNextDay(const QDateTime& now)
{
    const QDateTime next = firstInstantFrom(now.date().addDays(1));
    // A next day with no valid first instant falls back to a plain 24 hours; the floor of 1 keeps
    // the delay positive when now is at or past that instant, as in the last half second of a day,
    // which gives 500.
    return next.isValid() ? qMax<qint64>(1, now.msecsTo(next)) : 24 * 3600 * 1000;
}

void MonthGrid::showMonth(const QDate& month)
{
    const QDate first = firstOfMonth(month);
    if (!first.isValid()) {
        return;
    }
    // Rows are rebuilt even when the month stays, which drops every record; records come back only
    // through takeEntry.
    const bool moved = first != m_month;
    m_month = first;
    QVector<Row> rows;
    rows.reserve(Rows);
    for (const QDate& day : CalendarModel::gridDays(first)) {
        Row row;
        row.day = day;
        rows.append(row);
    }
    // Only the first fill resets the model, when the row count leaves zero.
    if (m_rows.isEmpty()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else {
        // Same 42 rows, other days: the delegates stay and take the new values.
        m_rows = rows;
        changedAll();
    }
    // monthChanged fires only when the first of the month differs, so re-showing the same month
    // repaints rows without renaming the title.
    if (moved) {
        emit monthChanged();
    }
    // The fresh rows hold no records, so complete falls to false unless every row lies past the
    // computed range.
    updateComplete();
}

void MonthGrid::takeVersion(qlonglong version)
{
    // Versions only rise: an equal or older announcement arriving late from the queue changes
    // nothing.
    if (version <= m_version) {
        return;
    }
    m_version = version;
    // Only CurrentRole changes: rows keep their values but stop counting as current until records
    // of the new version reach them.
    changedAll({CurrentRole});
    updateComplete();
}

void MonthGrid::takeEntry(const CalendarEntry& entry)
{
    // A newer computation than announced yet: it is the newest all the same.
    takeVersion(entry.version());
    if (entry.version() < m_version) {
        return;
    }
    const int index = rowOf(recordDay(entry));
    // A day the grid does not show gives -1; isSupportedDate drops records for days outside the
    // computed range.
    if (index < 0 || !isSupportedDate(m_rows.at(index).day)) {
        return; // past the computed range, or a day this grid does not show
    }
    const Ephemeris* first = entry.first();
    const Ephemeris* second = entry.second();
    Row& row = m_rows[index];
    row.hasRecord = true;
    row.version = entry.version();
    // first and second are read without null checks, so an entry that reaches this point has to
    // carry both records.
    row.firstLunarDay = first->lunarDay();
    row.secondLunarDay = second->lunarDay();
    row.firstZodiac = first->zodiac();
    row.secondZodiac = second->zodiac();
    row.voidZodiac = first->voidZodiac();
    // The void times are kept only when a void period starts that day (voidZodiac 0 or more);
    // otherwise the roles answer invalid times.
    row.voidStart = row.voidZodiac >= 0 ? first->voidStart() : QDateTime();
    row.voidEnd = row.voidZodiac >= 0 ? first->voidEnd() : QDateTime();
    changedRow(index);
    updateComplete();
}

void MonthGrid::takeSelected()
{
    const QDate previous = m_selected;
    m_selected = m_calendar ? m_calendar->selectedDate() : QDate();
    if (previous == m_selected) {
        return;
    }
    // Both the old and the new row are repainted; a day off the grid gives -1, which changedRow
    // ignores.
    changedRow(rowOf(previous), {SelectedRole});
    changedRow(rowOf(m_selected), {SelectedRole});
    // The grid follows the selected day to its month.
    if (m_calendar && m_selected.isValid() && firstOfMonth(m_selected) != m_month) {
        m_calendar->setActiveMonth(m_selected);
    }
}

void MonthGrid::armMidnight()
{
    // The wait is capped at 26 hours, which also keeps the int cast in range (93,600,000 ms).
    m_midnight.start(int(qMin<qint64>(msecsToNextDay(m_clock()), 26 * 3600 * 1000)));
}

void MonthGrid::updateToday()
{
    // A timer may wake a little early: then it waits for the rest of the day.
    const QDate today = m_clock().date();
    if (today != m_today) {
        const QDate previous = m_today;
        m_today = today;
        // Only the rows of yesterday and today repaint, and only their TodayRole.
        changedRow(rowOf(previous), {TodayRole});
        changedRow(rowOf(today), {TodayRole});
    }
    armMidnight();
}

bool MonthGrid::isCurrent(const Row& row) const
{
    // Past the computed range there is nothing to wait for.
    return !isSupportedDate(row.day) || (row.hasRecord && row.version == m_version);
}

// A linear search over the rows; an invalid day, or one not in the grid, gives -1.
int MonthGrid::rowOf(const QDate& day) const
{
    if (!day.isValid()) {
        return -1;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).day == day) {
            return i;
        }
    }
    return -1;
}

void MonthGrid::changedRow(int row, const QVector<int>& roles)
{
    if (row >= 0 && row < m_rows.size()) {
        // An empty role list tells views that every role of the row may have changed.
        emit dataChanged(index(row), index(row), roles);
    }
}

void MonthGrid::changedAll(const QVector<int>& roles)
{
    if (!m_rows.isEmpty()) {
        emit dataChanged(index(0), index(m_rows.size() - 1), roles);
    }
}

void MonthGrid::updateComplete()
{
    // True only with a calendar, a computation since handover (version above 0), that
    // computation's completion received, and every row current; with m_version 3 and m_completed 2
    // it stays false even if all rows are current.
    bool complete = m_calendar && m_completed == m_version && m_version > 0;
    for (const Row& row : qAsConst(m_rows)) {
        complete = complete && isCurrent(row);
    }
    // completeChanged fires only on a real change, not on every recheck.
    if (complete != m_complete) {
        m_complete = complete;
        emit completeChanged(complete);
    }
}

} // namespace astro
