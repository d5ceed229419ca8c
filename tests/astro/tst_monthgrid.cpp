// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/metatypes.h"
#include "astro/monthgrid.h"
#include "astro/primitives.h"
#include "tests/common/testzone.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace astro;

namespace {

// Reads one role of one row; the grid is a flat list, so a row number alone picks its index.
QVariant value(const MonthGrid& grid, int row, MonthGrid::Role role)
{
    return grid.data(grid.index(row), role);
}

QDate dayOf(const MonthGrid& grid, int row)
{
    // DayRole holds a QDateTime, so it is converted to local time before taking the date; a row's
    // day is the local calendar date of that instant.
    return value(grid, row, MonthGrid::DayRole).toDateTime().toLocalTime().date();
}

// The rows whose role holds, by their day.
QVector<QDate> daysWith(const MonthGrid& grid, MonthGrid::Role role)
{
    QVector<QDate> days;
    for (int i = 0; i < grid.rowCount(); ++i) {
        if (value(grid, i, role).toBool()) {
            days.append(dayOf(grid, i));
        }
    }
    return days;
}

// Whether a dataChanged of the spy covers the row.
bool changed(const QSignalSpy& spy, int row)
{
    // Each recorded dataChanged carries the top-left and bottom-right indexes first, so a row
    // counts when it lies in that inclusive range.
    for (const auto& args : spy) {
        if (args.at(0).toModelIndex().row() <= row && row <= args.at(1).toModelIndex().row()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Drives MonthGrid against a CalendarModel, with or without a real Calculation, checking the rows,
// the records they get, selection and stepping, and the midnight timer, each under
// QAbstractItemModelTester so every signal the model sends is checked too.
class MonthGridTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsAreDaysThatExist_data();
    void rowsAreDaysThatExist();
    void recordsLandOnTheirDay_data();
    void recordsLandOnTheirDay();
    void newComputationMarksRowsStale();
    void selectAndStep();
    void msecsToNextDay_data();
    void msecsToNextDay();
    void todayMovesAtMidnight();

private:
    // Shared by the tests that compute real records; its observer is set once, before any test
    // runs.
    Calculation m_calculation;
};

// Setup and metatype registration come first so that queued values of the astro types can pass
// between threads in every later test.
void MonthGridTest::initTestCase()
{
    init();
    registerMetaTypes();
    m_calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
}

void MonthGridTest::rowsAreDaysThatExist_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // Apia's missing day shifts the grid's last day in the months around it, so the expected end
    // depends on the zone the test runs in.
    const bool apia = testZone() == QLatin1String("Pacific/Apia");
    // Each row spans 42 days: 24 April to 4 June is 7 + 31 + 4. In Apia, December 2011 also spans
    // 42 days: 3 + 30 + 9, with the missing day taken out.
    QTest::newRow("begins on a Monday: a week before") << QDate(2017, 5, 1) << QDate(2017, 4, 24)
                                                      << QDate(2017, 6, 4);
    QTest::newRow("clocks go forward") << QDate(2027, 3, 1) << QDate(2027, 2, 22)
                                       << QDate(2027, 4, 4);
    // Apia moved across the date line: 30 December 2011 never happened there.
    QTest::newRow("December 2011") << QDate(2011, 12, 1) << QDate(2011, 11, 28)
                                   << QDate(2012, 1, apia ? 9 : 8);
    QTest::newRow("January 2012") << QDate(2012, 1, 1) << QDate(2011, 12, 26)
                                  << QDate(2012, 2, apia ? 6 : 5);
}

void MonthGridTest::rowsAreDaysThatExist()
{
    QFETCH(QDate, month);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    CalendarModel calendar;
    calendar.setActiveMonth(month);
    MonthGrid grid;
    // Attached before setCalendar, so the reset or changes caused by attaching the calendar are
    // checked as well.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setCalendar(&calendar);

    QCOMPARE(grid.rowCount(), MonthGrid::Rows);
    QCOMPARE(dayOf(grid, 0), first);
    QCOMPARE(dayOf(grid, MonthGrid::Rows - 1), last);
    QVector<QDate> inMonth;
    for (int i = 0; i < grid.rowCount(); ++i) {
        // Each row's DayRole is that day at local noon, a time that exists even on days the clocks
        // change.
        const QDateTime noon = value(grid, i, MonthGrid::DayRole).toDateTime();
        QVERIFY(noon.isValid());
        QCOMPARE(noon.toLocalTime().time(), QTime(12, 0));
        QCOMPARE(value(grid, i, MonthGrid::DayNumberRole).toInt(), dayOf(grid, i).day());
        if (i > 0) {
            // Each day once, in order; a gap only where the days between never happened.
            const QDate before = dayOf(grid, i - 1);
            QVERIFY(before < dayOf(grid, i));
            // Every date skipped between two rows must have no valid noon, so the grid may leave
            // out only days the zone lacks.
            for (QDate d = before.addDays(1); d < dayOf(grid, i); d = d.addDays(1)) {
                QVERIFY2(!QDateTime(d, QTime(12, 0)).isValid(), qPrintable(d.toString()));
            }
        }
    }
    // Rows marked InMonthRole run from the month's first day to its last, with no other days among
    // them.
    const QVector<QDate> shown = daysWith(grid, MonthGrid::InMonthRole);
    QCOMPARE(shown.first(), month);
    QCOMPARE(shown.last(), month.addMonths(1).addDays(-1));
    QCOMPARE(grid.month(), QDateTime(month, QTime(12, 0)));
    QCOMPARE(grid.title(), QLocale().standaloneMonthName(month.month()) + QLatin1Char(' ')
                               + QString::number(month.year()));
}

void MonthGridTest::recordsLandOnTheirDay_data()
{
    QTest::addColumn<QDate>("month");
    // How many times next() is called after the month is set, each call followed by only a short
    // wait.
    QTest::addColumn<int>("steps");
    QTest::newRow("a month") << QDate(2026, 12, 1) << 0;
    QTest::newRow("five quick steps") << QDate(2026, 6, 1) << 5;
    QTest::newRow("a skipped day where the zone has one") << QDate(2011, 12, 1) << 0;
    // The last month computed: the days after it show their number and nothing else.
    QTest::newRow("end of the range") << QDate(3000, 12, 1) << 0;
}

// With the real computation: every row that can hold a record holds the one of its own day,
// from the newest computation; past the range a row holds none and waits for nothing.
void MonthGridTest::recordsLandOnTheirDay()
{
    QFETCH(QDate, month);
    QFETCH(int, steps);
    CalendarModel calendar;
    calendar.setCalculation(&m_calculation);
    MonthGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setCalendar(&calendar);
    // Created before the month is set, so it sees every row's update from the first computation
    // onward.
    QSignalSpy changes(&grid, &QAbstractItemModel::dataChanged);
    calendar.setActiveMonth(month);
    // Steps come quicker than a month can be computed, so answers for earlier months may still
    // arrive; the check below needs the grid to end on the last month asked for and to show only
    // its records.
    for (int i = 0; i < steps; ++i) {
        grid.next();
        QTest::qWait(3);
    }
    // complete() is polled because the records arrive asynchronously; the timeout allows for a
    // slow computation.
    QTRY_VERIFY_WITH_TIMEOUT(grid.complete(), 60000);
    QCOMPARE(grid.month().date(), month.addMonths(steps));
    // At least one dataChanged per row, as every row must receive its record.
    QVERIFY(changes.count() >= MonthGrid::Rows);

    int empty = 0;
    for (int i = 0; i < grid.rowCount(); ++i) {
        const QDate day = dayOf(grid, i);
        // After completion every row is current, the past-range rows included, so nothing is left
        // waiting on them.
        QVERIFY(value(grid, i, MonthGrid::CurrentRole).toBool());
        // A row past the supported range keeps its sentinels: -1 for both zodiac roles and 0 for
        // the lunar day.
        if (!isSupportedDate(day)) {
            ++empty;
            QVERIFY(!value(grid, i, MonthGrid::HasRecordRole).toBool());
            QCOMPARE(value(grid, i, MonthGrid::FirstZodiacRole).toInt(), -1);
            QCOMPARE(value(grid, i, MonthGrid::FirstLunarDayRole).toInt(), 0);
            QCOMPARE(value(grid, i, MonthGrid::VoidZodiacRole).toInt(), -1);
            continue;
        }
        QVERIFY2(value(grid, i, MonthGrid::HasRecordRole).toBool(), qPrintable(day.toString()));
        // Compared with direct calls on the same calculation, at the day's first instant and its
        // last minute, so a row holding another day's record fails here.
        QCOMPARE(value(grid, i, MonthGrid::FirstZodiacRole).toInt(),
                 m_calculation.zodiac(firstInstantFrom(day)));
        QCOMPARE(value(grid, i, MonthGrid::SecondZodiacRole).toInt(),
                 m_calculation.zodiac(lastMinuteOf(day)));
        const int lunarDay = value(grid, i, MonthGrid::FirstLunarDayRole).toInt();
        QVERIFY(lunarDay >= 1 && lunarDay <= 30);
        // A non-negative void zodiac marks a void period; its start must fall on the row's own
        // local day and its end after the start.
        if (value(grid, i, MonthGrid::VoidZodiacRole).toInt() >= 0) {
            const QDateTime start = value(grid, i, MonthGrid::VoidStartRole).toDateTime();
            QCOMPARE(exactLocalTime(start).date(), day);
            QVERIFY(value(grid, i, MonthGrid::VoidEndRole).toDateTime() > start);
        }
    }
    // Only the December 3000 grid runs past the range; four empty rows means its last four rows
    // fall after the final computed day.
    QCOMPARE(empty, month.year() == 3000 ? 4 : 0);
}

// A new computation of the same month (a new place) marks every row stale at once and keeps
// its values until the row's new record arrives.
void MonthGridTest::newComputationMarksRowsStale()
{
    CalendarModel calendar;
    calendar.setCalculation(&m_calculation);
    calendar.setActiveMonth(QDate(2027, 2, 1));
    MonthGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setCalendar(&calendar);
    // The first computation must finish before the spy is made, so the spy counts only the
    // refresh's false-then-true pair of completeChanged.
    QTRY_VERIFY_WITH_TIMEOUT(grid.complete(), 60000);
    QSignalSpy completeSpy(&grid, &MonthGrid::completeChanged);
    // What the rows hold when they are marked stale.
    int staleCurrent = -1;
    int staleWithRecord = -1;
    // Catches the single dataChanged that covers all rows with only CurrentRole, the stale
    // marking, and counts what the rows hold at that moment.
    connect(&grid, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& from, const QModelIndex& to, const QVector<int>& roles) {
                if (roles == QVector<int>{MonthGrid::CurrentRole} && from.row() == 0
                    && to.row() == MonthGrid::Rows - 1) {
                    staleCurrent = daysWith(grid, MonthGrid::CurrentRole).size();
                    staleWithRecord = daysWith(grid, MonthGrid::HasRecordRole).size();
                }
            });

    calendar.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(completeSpy.count(), 2, 60000);
    // At the stale marking no row is current, yet all of them still hold their old record.
    QCOMPARE(staleCurrent, 0);
    QCOMPARE(staleWithRecord, MonthGrid::Rows);
    QVERIFY(grid.complete());
    QCOMPARE(daysWith(grid, MonthGrid::CurrentRole).size(), MonthGrid::Rows);
    // Waits for the global thread pool to finish before the local calendar and grid go out of
    // scope.
    QThreadPool::globalInstance()->waitForDone();
}

void MonthGridTest::selectAndStep()
{
    CalendarModel calendar;
    calendar.setSelectedDate(QDate(2026, 3, 15));
    calendar.setActiveMonth(QDate(2026, 3, 1));
    MonthGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setCalendar(&calendar);
    QSignalSpy monthSpy(&grid, &MonthGrid::monthChanged);
    QSignalSpy changes(&grid, &QAbstractItemModel::dataChanged);
    QCOMPARE(daysWith(grid, MonthGrid::SelectedRole), QVector<QDate>{QDate(2026, 3, 15)});

    // A day of the shown month: only its row and the one selected before change.
    grid.select(22);
    QCOMPARE(calendar.selectedDate(), QDate(2026, 3, 17));
    QCOMPARE(daysWith(grid, MonthGrid::SelectedRole), QVector<QDate>{QDate(2026, 3, 17)});
    QVERIFY(changed(changes, 20) && changed(changes, 22) && !changed(changes, 21));
    QCOMPARE(monthSpy.count(), 0);

    // A day of the next month moves the grid there.
    grid.select(40);
    QCOMPARE(calendar.selectedDate(), QDate(2026, 4, 4));
    QCOMPARE(calendar.activeMonth(), QDate(2026, 4, 1));
    QCOMPARE(monthSpy.count(), 1);
    QCOMPARE(daysWith(grid, MonthGrid::SelectedRole), QVector<QDate>{QDate(2026, 4, 4)});

    // Stepping leaves the selection where it is.
    grid.next();
    grid.next();
    QCOMPARE(calendar.activeMonth(), QDate(2026, 6, 1));
    // The June grid begins on 25 May and does not reach 4 April, so no row is marked selected.
    QVERIFY(daysWith(grid, MonthGrid::SelectedRole).isEmpty());
    grid.previous();
    QCOMPARE(calendar.activeMonth(), QDate(2026, 5, 1));
    // In the May grid row 0 is Monday 27 April, a day outside May, so selecting it moves back to
    // April.
    grid.select(0);
    QCOMPARE(calendar.selectedDate(), QDate(2026, 4, 27));
    QCOMPARE(calendar.activeMonth(), QDate(2026, 4, 1));
    // The day selected already, seen from the month after: the grid goes back to it.
    grid.next();
    // Row 0 of May is again 27 April, already selected; the grid still moves to its month.
    grid.select(0);
    QCOMPARE(calendar.activeMonth(), QDate(2026, 4, 1));
    // A day selected elsewhere (the panel, a search result): the grid follows it.
    calendar.setSelectedDate(QDate(2030, 8, 9));
    QCOMPARE(grid.month().date(), QDate(2030, 8, 1));
    QCOMPARE(daysWith(grid, MonthGrid::SelectedRole), QVector<QDate>{QDate(2030, 8, 9)});
    grid.today();
    QCOMPARE(calendar.activeMonth(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    QCOMPARE(daysWith(grid, MonthGrid::TodayRole), QVector<QDate>{QDate::currentDate()});

    // Rows outside 0 to Rows-1 are ignored and leave the selection as it was.
    grid.select(-1);
    grid.select(MonthGrid::Rows);
    QCOMPARE(calendar.selectedDate(), QDate(2030, 8, 9));
    // Once detached, next() no longer reaches the calendar, which keeps the month that today()
    // set.
    grid.setCalendar(nullptr);
    grid.next();
    QCOMPARE(calendar.activeMonth().month(), QDate::currentDate().month());
}

void MonthGridTest::msecsToNextDay_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("hours");
    // An empty zone means the row holds in whatever zone the test runs in.
    QTest::newRow("ordinary day") << QString() << QDateTime(QDate(2026, 6, 10), QTime(0, 0)) << 24ll;
    QTest::newRow("clocks go forward") << "Europe/Berlin" << QDateTime(QDate(2027, 3, 28), QTime(0, 0))
                                       << 23ll;
    QTest::newRow("clocks go back") << "Europe/Berlin" << QDateTime(QDate(2027, 10, 31), QTime(0, 0))
                                    << 25ll;
    // From Apia's midnight of 29 December the next midnight that exists is that of 31 December, 24
    // hours on, since 30 December is missing.
    QTest::newRow("the day before a skipped day") << "Pacific/Apia"
                                                  << QDateTime(QDate(2011, 12, 29), QTime(0, 0))
                                                  << 24ll;
}

void MonthGridTest::msecsToNextDay()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, now);
    QFETCH(qint64, hours);
    if (!zone.isEmpty() && zone != testZone()) {
        QSKIP("a case of another zone");
    }
    QCOMPARE(MonthGrid::msecsToNextDay(now), hours * 3600 * 1000);
    // One second before the next midnight the result is 1000 ms, so it counts milliseconds and
    // does not round to the minute.
    QCOMPARE(MonthGrid::msecsToNextDay(now.addSecs(3600 * hours - 1)), 1000ll);
}

// The mark moves when the timer set for the next midnight fires, to the next day that exists.
void MonthGridTest::todayMovesAtMidnight()
{
    const bool apia = testZone() == QLatin1String("Pacific/Apia");
    const QDate day(2011, 12, 29);
    // In Apia the day after 29 December 2011 is 31 December.
    const QDate next = day.addDays(apia ? 2 : 1);
    // 100 ms before midnight, so the timer set for the next midnight fires within the wait below.
    QDateTime now = QDateTime(day, QTime(23, 59, 59, 900));
    CalendarModel calendar;
    calendar.setActiveMonth(day);
    MonthGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setCalendar(&calendar);
    // The lambda captures now by reference, so moving the time below also moves what the grid
    // reads.
    grid.setClock([&now] { return now; });
    QCOMPARE(daysWith(grid, MonthGrid::TodayRole), QVector<QDate>{day});
    QSignalSpy changes(&grid, &QAbstractItemModel::dataChanged);
    now = QDateTime(next, QTime(0, 0, 0, 5));
    QTRY_COMPARE_WITH_TIMEOUT(daysWith(grid, MonthGrid::TodayRole), QVector<QDate>{next}, 2000);
    // The count is exact, so a wider update than the today mark would fail it, and the first
    // change must name only TodayRole.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(2).value<QVector<int>>(), QVector<int>{MonthGrid::TodayRole});
}

// Runs without a GUI application; the models and timers need only an event loop.
QTEST_GUILESS_MAIN(MonthGridTest)

#include "tst_monthgrid.moc"
