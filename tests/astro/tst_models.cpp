// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/ephemeris.h"
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "astro/searchmodel.h"
#include "tests/common/logcapture.h"
#include "tests/common/watchdog.h"

#include <QJSEngine>
#include <QtTest>

#include <memory>
#include <vector>

using namespace astro;

namespace {

// Collects a calendar's announcements on this thread, as QML receives them.
struct CalendarLog : QObject
{
    // The queued connections deliver on this thread. Each entryChanged is logged as a cell index
    // with its version, and each entriesCompleted as its version.
    explicit CalendarLog(CalendarModel& model)
    {
        connect(&model, &CalendarModel::entryChanged, this,
                [this](int index, CalendarEntry entry) { cells.append({index, entry.version()}); },
                Qt::QueuedConnection);
        connect(&model, &CalendarModel::entriesCompleted, this,
                [this](qlonglong version) { completed.append(version); }, Qt::QueuedConnection);
    }
    // Waits for the given number of completions, one by default, for up to 60 s while processing
    // events.
    bool waitCompleted(int count = 1)
    {
        return QTest::qWaitFor([&] { return completed.size() >= count; }, 60000);
    }
    QVector<QPair<int, qlonglong>> cells;
    QVector<qlonglong> completed;
};

struct SearchLog : QObject
{
    explicit SearchLog(SearchModel& model)
    {
        // Each result is stored as a timeout flag and an owned record, in arrival order.
        connect(&model, &SearchModel::searchResult, this,
                [this](Ephemeris* e, bool timeout) { results.emplace_back(timeout, e); },
                Qt::QueuedConnection);
    }
    bool wait(size_t count) { return QTest::qWaitFor([&] { return results.size() >= count; }, 60000); }
    std::vector<std::pair<bool, std::unique_ptr<Ephemeris>>> results;
};

// Lets running computations end and their queued announcements arrive (they pass the
// model on the way, so it takes more than one round of the event loop).
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    // The 30 ms is a fixed allowance for the event loop, not a wait on any condition.
    QTest::qWait(30);
}

} // namespace

class ModelsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void gridStart_data();
    void gridStart();
    void activeMonthStartsComputations();
    void datesReachScriptOnTheirDay_data();
    void datesReachScriptOnTheirDay();
    void monthCells();
    void quickMonthChanges_data();
    void quickMonthChanges();
    void terminateStopsWithoutBlockingLaterRuns();
    void noCalculationDoesNothing();
    void destroyingWhileComputingIsSafe();
    void search_data();
    void search();
    void lunarDayOneResults();
    void searchesAnswerOneAfterTheOther();
    void searchWithoutCalculation();
    void searchTimesOut();
    void searchBusyEndsWhateverWasReported_data();
    void searchBusyEndsWhateverWasReported();
    void searchAtTheEndOfTheRangeFillsEverySlot();
    void cellsPastTheRangeHaveNoRecord();
    void skippedDayIsNotACell();

private:
    // One calculation is shared by the tests, with its observer set once in initTestCase. Tests
    // that destroy a calculation create their own.
    Calculation m_calculation;
};

void ModelsTest::initTestCase()
{
    init();
    registerMetaTypes();
    m_calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
}

void ModelsTest::gridStart_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QDate>("start");
    // A month that starts on Monday begins its grid a full week earlier: 1 May 2017 gives 24
    // April. Otherwise the grid starts on the Monday before the first: Sunday 1 October gives 25
    // September, and Tuesday 1 December 2026 gives 30 November.
    QTest::newRow("begins on Monday") << QDate(2017, 5, 17) << QDate(2017, 4, 24);
    QTest::newRow("begins on Sunday") << QDate(2017, 10, 1) << QDate(2017, 9, 25);
    QTest::newRow("begins on Tuesday") << QDate(2026, 12, 31) << QDate(2026, 11, 30);
}

void ModelsTest::gridStart()
{
    QFETCH(QDate, month);
    QFETCH(QDate, start);
    // Any date in the month gives the same start; the last row passes 31 December.
    QCOMPARE(CalendarModel::gridStart(month), start);
    QCOMPARE(start.dayOfWeek(), 1);
}

void ModelsTest::activeMonthStartsComputations()
{
    CalendarModel model;
    model.setCalculation(&m_calculation);
    QSignalSpy month(&model, &CalendarModel::activeMonthChanged);
    CalendarLog log(model);
    model.setActiveMonth(QDate(2017, 5, 17));
    QCOMPARE(month.count(), 1);
    // The active month is normalised to the first of the month.
    QCOMPARE(month.first().first().toDate(), QDate(2017, 5, 1));
    model.setActiveMonth(QDate(2017, 5, 30)); // same month: nothing
    QCOMPARE(month.count(), 1);
    QVERIFY(log.waitCompleted());
    QThreadPool::globalInstance()->waitForDone();
    // The first computation is version 1.
    QCOMPARE(model.entriesVersion(), 1);
    // Each cell holds a record at 00:00 and one at 23:59 of its day. Cell 41 is 24 April + 41 days
    // = 4 June.
    QCOMPARE(model.entry(0).first()->time(), QDateTime(QDate(2017, 4, 24), QTime(0, 0)));
    QCOMPARE(model.entry(41).second()->time(), QDateTime(QDate(2017, 6, 4), QTime(23, 59)));
}

void ModelsTest::datesReachScriptOnTheirDay_data()
{
    QTest::addColumn<QDate>("date");
    QTest::newRow("mid-month") << QDate(2026, 3, 17);
    QTest::newRow("first of a month") << QDate(2026, 3, 1);
    QTest::newRow("new year's day") << QDate(2027, 1, 1);
    QTest::newRow("day of a zone change") << QDate(2026, 11, 1);
}

// Run in zones far west and far east of UTC too (see CMakeLists.txt): the day a script reads
// from the properties is the day set, and a script's date sets the day it names locally.
void ModelsTest::datesReachScriptOnTheirDay()
{
    QFETCH(QDate, date);
    CalendarModel model;
    QJSEngine engine;
    // Reads the date as a script sees it in local time, packed into one number; getMonth is
    // zero-based, hence the + 1. For example, 17 March 2026 gives 2026 * 10000 + 3 * 100 + 17 =
    // 20260317.
    QJSValue dayOf = engine.evaluate(QStringLiteral("(function(d) {"
                                                    "  return d.getFullYear() * 10000"
                                                    "      + (d.getMonth() + 1) * 100 + d.getDate()"
                                                    "})"));
    const auto scriptDay = [&](const char* property) {
        const QJSValue day = dayOf.call({engine.toScriptValue(model.property(property))});
        // Unpacks that number: 20260317 / 10000 = 2026, / 100 % 100 = 3, and % 100 = 17.
        return QDate(day.toInt() / 10000, day.toInt() / 100 % 100, day.toInt() % 100);
    };
    QSignalSpy selected(&model, &CalendarModel::selectedDateChanged);
    QSignalSpy month(&model, &CalendarModel::activeMonthChanged);

    model.setSelectedDate(date);
    model.setActiveMonth(date);
    QCOMPARE(scriptDay("selectedDate"), date);
    QCOMPARE(scriptDay("activeMonth"), QDate(date.year(), date.month(), 1));
    // The selected day is exposed as noon of that day.
    QCOMPARE(model.selectedDateTime().time(), QTime(12, 0));

    // A script's local midnight and late evening of another day; then values that change nothing.
    const QDate other = date.addDays(40);
    for (const QTime& time : {QTime(0, 0), QTime(23, 30)}) {
        // Script months are zero-based, so month() - 1 is passed. The Date is built in the
        // script's local time.
        const QJSValue script = engine.evaluate(
            QStringLiteral("new Date(%1, %2, %3, %4, %5)")
                .arg(other.year()).arg(other.month() - 1).arg(other.day())
                .arg(time.hour()).arg(time.minute()));
        model.setProperty("selectedDate", script.toVariant());
        model.setProperty("activeMonth", script.toVariant());
        // Both local midnight and 23:30 must select the day the script named, not a neighbour
        // shifted by the zone offset.
        QCOMPARE(model.selectedDate(), other);
        QCOMPARE(model.activeMonth(), QDate(other.year(), other.month(), 1));
    }
    // Null values and an 08:00 time on the already selected day change nothing. Each spy keeps two
    // emissions: one for the first date and one for the first value of other, which is always in
    // another month because it is 40 days later.
    model.setProperty("selectedDate", QDateTime());
    model.setProperty("activeMonth", QDateTime());
    model.setSelectedDateTime(QDateTime(other, QTime(8, 0)));
    QCOMPARE(model.selectedDate(), other);
    QCOMPARE(selected.count(), 2);
    QCOMPARE(month.count(), 2);
    // The selected date-time is reported at noon even though 08:00 was set.
    QCOMPARE(selected.last().first().toDateTime(), QDateTime(other, QTime(12, 0)));
}

void ModelsTest::monthCells()
{
    CalendarModel model;
    model.setCalculation(&m_calculation);
    CalendarLog log(model);
    model.setActiveMonth(QDate(2026, 12, 1));
    QVERIFY(log.waitCompleted());
    QSet<int> seen;
    for (const auto& cell : qAsConst(log.cells)) {
        seen.insert(cell.first);
        // Only one computation ran, so every announced cell carries the final version.
        QCOMPARE(cell.second, model.entriesVersion());
    }
    // Every cell index was announced at least once.
    QCOMPARE(seen.size(), CalendarModel::Cells);

    int periods = 0;
    int bracketChanges = 0;
    for (int i = 0; i < CalendarModel::Cells; ++i) {
        const Ephemeris* first = model.entry(i).first();
        const Ephemeris* second = model.entry(i).second();
        QCOMPARE(first->time().date(), second->time().date());
        // The two records sit at the start and end of the day, so a different next new moon means
        // one fell in between.
        if (first->nextNewMoon() != second->nextNewMoon()) {
            // A new moon between 00:00 and 23:59.
            ++bracketChanges;
            // The new moon that the first record looks ahead to is the one the second record looks
            // back to.
            QCOMPARE(first->nextNewMoon(), second->prevNewMoon());
            QCOMPARE(first->nextNewMoon().date(), first->time().date());
        }
        if (first->voidZodiac() >= 0) {
            // Attached to the day it starts, whatever day it ends.
            ++periods;
            QCOMPARE(first->voidStart().date(), first->time().date());
            QVERIFY(first->voidEnd() > first->voidStart());
            QCOMPARE((first->voidZodiac() + 1) % 12, m_calculation.zodiac(first->voidEnd()));
        }
    }
    // A grid of whole weeks covering a month holds one or two new moons.
    QVERIFY(bracketChanges >= 1 && bracketChanges <= 2);
    // On failure, the actual count is printed.
    QVERIFY2(periods >= 15 && periods <= 19, qPrintable(QString::number(periods)));
}

void ModelsTest::quickMonthChanges_data()
{
    QTest::addColumn<int>("changes");
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("10") << 10;
}

// Months switched a few milliseconds apart, as clicks come: the grid ends on the last month,
// and once its first cell is in, no cell of an earlier computation follows.
void ModelsTest::quickMonthChanges()
{
    QFETCH(int, changes);
    CalendarModel model;
    model.setCalculation(&m_calculation);
    CalendarLog log(model);
    QDate month;
    for (int i = 0; i < changes; ++i) {
        // Consecutive months from January 2028 are set 3 ms apart, and qWait processes events
        // between the switches.
        month = QDate(2028, 1, 1).addMonths(i);
        model.setActiveMonth(month);
        QTest::qWait(3);
    }
    QVERIFY(log.waitCompleted());
    settle();
    const qlonglong last = model.entriesVersion();
    // Only the last computation announces completion; earlier ones are superseded without
    // completing.
    QCOMPARE(log.completed, QVector<qlonglong>{last});
    const QDate start = CalendarModel::gridStart(month);
    for (int i = 0; i < CalendarModel::Cells; ++i) {
        // Every cell ends with the last version's records, dated on its grid day.
        QCOMPARE(model.entry(i).version(), last);
        QCOMPARE(model.entry(i).first()->time().date(), start.addDays(i));
        QCOMPARE(model.entry(i).second()->time().date(), start.addDays(i));
    }
    bool newest = false;
    QSet<int> lastCells;
    for (const auto& cell : qAsConst(log.cells)) {
        // Once a cell of the last version has appeared, every later announcement must belong to
        // it.
        newest = newest || cell.second == last;
        QVERIFY2(!newest || cell.second == last, "a cell of an older month came after the newest");
        if (cell.second == last) {
            lastCells.insert(cell.first);
        }
    }
    // The last computation announced every cell.
    QCOMPARE(lastCells.size(), CalendarModel::Cells);
}

void ModelsTest::terminateStopsWithoutBlockingLaterRuns()
{
    CalendarModel model;
    model.setCalculation(&m_calculation);
    CalendarLog log(model);
    model.setActiveMonth(QDate(2030, 1, 1));
    // The stop comes straight after the computation has been started.
    model.terminate();
    settle();
    // Whether the stop came in time or not, a later refresh runs to its end.
    log.completed.clear();
    model.refresh();
    QVERIFY(log.waitCompleted());
    // The completion carries the model's current version.
    QCOMPARE(log.completed.last(), model.entriesVersion());
}

void ModelsTest::noCalculationDoesNothing()
{
    CalendarModel model;
    QSignalSpy version(&model, &CalendarModel::entriesVersionChanged);
    QSignalSpy cells(&model, &CalendarModel::entryChanged);
    // Without a calculation, neither refresh nor a month change starts a computation, so the
    // version stays 0.
    model.refresh();
    model.setActiveMonth(QDate(2031, 7, 1));
    settle();
    QCOMPARE(version.count(), 0);
    QCOMPARE(cells.count(), 0);
    QCOMPARE(model.entriesVersion(), 0);
}

void ModelsTest::destroyingWhileComputingIsSafe()
{
    // One watchdog spans all three rounds.
    const Watchdog watchdog("destroying models while they compute");
    for (int round = 0; round < 3; ++round) {
        auto* calculation = new Calculation;
        auto* calendar = new CalendarModel;
        auto* search = new SearchModel;
        // Counted where they are emitted: a queued count would die with its receiver.
        std::atomic<int> started{0};
        std::atomic<int> found{0};
        // Both counters are updated on the emitting thread through direct connections, and the
        // search lambda deletes each record it receives.
        connect(calendar, &CalendarModel::entriesVersionChanged, calendar,
                [&started] { ++started; }, Qt::DirectConnection);
        connect(search, &SearchModel::searchResult, search,
                [&found](Ephemeris* e) {
                    ++found;
                    delete e;
                },
                Qt::DirectConnection);
        calendar->setCalculation(calculation);
        search->setCalculation(calculation);
        calendar->setActiveMonth(QDate(2026 + round, 2, 1));
        calendar->refresh();
        // Searches for lunar day 7 in sign 3, asking for 10 results, on the same calculation as
        // the calendar.
        search->search(QDate(2026, 1, 1).startOfDay(), 7, 3, 10);
        // The delay is 0, 30 or 60 ms, depending on the round.
        QTest::qWait(round * 30);
        // The calculation first (round 0 and 2) or the models first (round 1).
        if (round == 1) {
            delete calendar;
            delete search;
            delete calculation;
        } else {
            delete calculation;
            delete calendar;
            delete search;
        }
        const int startedAtEnd = started.load();
        const int foundAtEnd = found.load();
        QVERIFY(foundAtEnd < 10);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // Once the pool has drained and events have been processed, no emission may follow the
        // deletions.
        QCOMPARE(started.load(), startedAtEnd);
        QCOMPARE(found.load(), foundAtEnd);
    }
}

void ModelsTest::search_data()
{
    QTest::addColumn<int>("lunarDay");
    QTest::addColumn<int>("zodiac");
    // 0 and -1 mean any lunar day and any sign; out-of-range values such as 31 and 12 are read the
    // same way.
    QTest::newRow("any, any") << 0 << -1;
    QTest::newRow("31 and 12 mean any") << 31 << 12;
    QTest::newRow("sign only") << 0 << 4;
    QTest::newRow("lunar day and sign") << 15 << 7;
}

void ModelsTest::search()
{
    QFETCH(int, lunarDay);
    QFETCH(int, zodiac);
    SearchModel model;
    model.setCalculation(&m_calculation);
    SearchLog log(model);
    const QDateTime from(QDate(2026, 12, 12), QTime(15, 45));
    model.search(from, lunarDay, zodiac, 4);
    QVERIFY(log.wait(4));
    // Starting one day before lets the first result be the start's own day.
    QDate previous = from.date().addDays(-1);
    for (const auto& [timeout, record] : log.results) {
        QVERIFY(!timeout);
        // Results fall at midnight even though the search starts at 15:45.
        QCOMPARE(record->time().time(), QTime(0, 0));
        QVERIFY(record->time().date() > previous);
        const bool any = (lunarDay < 1 || lunarDay > 30) && (zodiac < 0 || zodiac > 11);
        if (any) {
            // Unfiltered results are consecutive days: 12, 13, 14 and 15 December.
            QCOMPARE(record->time().date(), previous.addDays(1));
        }
        if (lunarDay >= 1 && lunarDay <= 30) {
            QCOMPARE(record->lunarDay(), lunarDay);
        }
        if (zodiac >= 0 && zodiac <= 11) {
            QCOMPARE(record->zodiac(), zodiac);
        }
        // Result records live on the test thread.
        QCOMPARE(record->thread(), thread());
        previous = record->time().date();
    }
}

void ModelsTest::lunarDayOneResults()
{
    SearchModel model;
    model.setCalculation(&m_calculation);
    SearchLog log(model);
    model.search(QDate(2026, 6, 1).startOfDay(), 1, -1, 3);
    QVERIFY(log.wait(3));
    const QDate a = log.results[0].second->time().date();
    const QDate b = log.results[1].second->time().date();
    const QDate c = log.results[2].second->time().date();
    // Lunar day 1 may cover two midnights; otherwise the next is a lunation later.
    for (const auto& gap : {a.daysTo(b), b.daysTo(c)}) {
        // A gap of 1 means lunar day 1 covered two midnights. Otherwise the next match is a
        // lunation later, allowed as 28 to 31 days.
        QVERIFY2(gap == 1 || (gap >= 28 && gap <= 31), qPrintable(QString::number(gap)));
    }
    // At least one of the two gaps must be a lunation.
    QVERIFY(a.daysTo(c) >= 28);
}

// Asked back to back: every result of the first search before any of the second.
void ModelsTest::searchesAnswerOneAfterTheOther()
{
    SearchModel model;
    model.setCalculation(&m_calculation);
    SearchLog log(model);
    model.search(QDate(2026, 1, 1).startOfDay(), 1, -1, 3);
    model.search(QDate(2030, 1, 1).startOfDay(), 0, -1, 3);
    QVERIFY(log.wait(6));
    for (size_t i = 0; i < log.results.size(); ++i) {
        // The first three results come from 2026 and the next three from 2030.
        QCOMPARE(log.results[i].second->time().date().year(), i < 3 ? 2026 : 2030);
    }
}

void ModelsTest::searchWithoutCalculation()
{
    SearchModel model;
    QSignalSpy results(&model, &SearchModel::searchResult);
    LogCapture log;
    model.search(QDate(2026, 1, 1).startOfDay(), 0, -1, 3);
    // With no calculation, the search logs exactly this line and reports nothing.
    QCOMPARE(log.all(), QStringList{"[SearchModel::search] no calculation assigned"});
    model.setCalculation(&m_calculation);
    model.search(QDateTime(), 0, -1, 3); // invalid start
    model.search(QDate(2026, 1, 1).startOfDay(), 0, -1, 0); // no results wanted
    settle();
    // Neither the invalid start nor a count of 0 produces a result.
    QCOMPARE(results.count(), 0);
}

void ModelsTest::searchTimesOut()
{
    SearchModel model;
    model.setCalculation(&m_calculation);
    model.setBudget(-1); // every day that does not match is over budget
    SearchLog log(model);
    LogCapture capture;
    // 2026-12-12 is lunar day 4: neither it nor the next day is day 20.
    model.search(QDate(2026, 12, 12).startOfDay(), 20, -1, 2);
    QVERIFY(log.wait(2));
    // The message text is the same whatever the budget, and it is logged once per timeout.
    QCOMPARE(capture.count("search took 10 seconds! aborting..."), 2);
    // Each timeout reports the last day examined; the next result goes on from the day after.
    QVERIFY(log.results[0].first && log.results[1].first);
    QCOMPARE(log.results[0].second->time(), QDate(2026, 12, 12).startOfDay());
    // The second timeout continues from 13 December rather than repeating 12 December.
    QCOMPARE(log.results[1].second->time(), QDate(2026, 12, 13).startOfDay());
}

void ModelsTest::searchBusyEndsWhateverWasReported_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<int>("results");
    // The rows give two results found normally, ten that run past the end of the range, and three
    // asked for with an invalid start, which reports nothing.
    QTest::newRow("found") << QDate(2026, 1, 1).startOfDay() << 2;
    QTest::newRow("runs into the end of the range") << QDate(3000, 12, 25).startOfDay() << 10;
    QTest::newRow("invalid start: nothing reported") << QDateTime() << 3;
}

// A form waits for busy to end: it ends after the last result, however many there were.
void ModelsTest::searchBusyEndsWhateverWasReported()
{
    QFETCH(QDateTime, from);
    QFETCH(int, results);
    SearchModel model;
    model.setCalculation(&m_calculation);
    SearchLog log(model);
    QSignalSpy busy(&model, &SearchModel::busyChanged);
    int reportedAtEnd = -1;
    // Records how many results had arrived when busy turned false.
    connect(&model, &SearchModel::busyChanged, this, [&](bool value) {
        if (!value) {
            reportedAtEnd = int(log.results.size());
        }
    });
    model.search(from, 0, -1, results);
    model.search(from, 0, -1, results);
    // Busy is true as soon as search returns.
    QVERIFY(model.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), 60000);
    settle();
    // Two back-to-back searches produce one true and one false in total, not one pair each.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    // No result arrived after busy ended.
    QCOMPARE(reportedAtEnd, int(log.results.size()));
}

// Ten results from 25 December 3000: seven days, then three slots past the ephemeris's range,
// each a timeout without a record, so the form waiting for ten is released.
void ModelsTest::searchAtTheEndOfTheRangeFillsEverySlot()
{
    SearchModel model;
    model.setCalculation(&m_calculation);
    SearchLog log(model);
    model.search(QDate(3000, 12, 25).startOfDay(), 0, -1, 10);
    QVERIFY(log.wait(10));
    settle();
    QCOMPARE(log.results.size(), size_t(10));
    for (int i = 0; i < 10; ++i) {
        const auto& [timeout, record] = log.results[size_t(i)];
        // 25 to 31 December 3000 fill indices 0 to 6 with valid records. Indices 7 to 9 are
        // timeouts with invalid records.
        QCOMPARE(timeout, i >= 7);
        QCOMPARE(record->isValid(), i < 7);
        if (i < 7) {
            // Index 6 gives 25 + 6 = 31 December.
            QCOMPARE(record->time().date(), QDate(3000, 12, 25 + i));
        }
    }
}

// December 3000: the grid runs into January 3001, past the range. Those cells have their day
// and no record; no sign, no lunar day.
void ModelsTest::cellsPastTheRangeHaveNoRecord()
{
    CalendarModel model;
    model.setCalculation(&m_calculation);
    CalendarLog log(model);
    model.setActiveMonth(QDate(3000, 12, 1));
    QVERIFY(log.waitCompleted());
    settle();
    int past = 0;
    for (int i = 0; i < CalendarModel::Cells; ++i) {
        // The grid day is known even where no record can be computed.
        const QDate day = model.day(i);
        const CalendarEntry entry = model.entry(i);
        QCOMPARE(day, CalendarModel::gridStart(QDate(3000, 12, 1)).addDays(i));
        // Days inside the supported range must carry records for that day with a sign and a lunar
        // day.
        if (isSupportedDate(day)) {
            QCOMPARE(entry.first()->time().date(), day);
            QVERIFY(entry.first()->zodiac() >= 0 && entry.second()->lunarDay() >= 1);
            continue;
        }
        ++past;
        for (const Ephemeris* record : {entry.first(), entry.second()}) {
            QVERIFY(!record->isValid());
            QCOMPARE(record->zodiac(), -1);
            QCOMPARE(record->lunarDay(), 0);
            // Past the range, both records show the empty markers of a default record.
            QCOMPARE(record->voidZodiac(), -1);
        }
    }
    QCOMPARE(past, 4); // 1 to 4 January 3001
}

// Samoa moved across the date line on 30 December 2011, which it skipped: every cell of the
// grid is a day that exists, each once, its records on that day (run under Pacific/Apia).
void ModelsTest::skippedDayIsNotACell()
{
    if (qEnvironmentVariable("QUILLARET_TEST_ZONE") != QLatin1String("Pacific/Apia")) {
        // This test needs the process to run in that zone; the variable names it.
        QSKIP("needs TZ=Pacific/Apia");
    }
    const QDate month(2011, 12, 1);
    // The skipped 30 December is left out, so the grid starting on Monday 28 November runs one day
    // further: to 9 January instead of 8 January.
    const QVector<QDate> days = CalendarModel::gridDays(month);
    QCOMPARE(days.size(), CalendarModel::Cells);
    QVERIFY(!days.contains(QDate(2011, 12, 30)));
    QCOMPARE(days.first(), QDate(2011, 11, 28));
    QCOMPARE(days.last(), QDate(2012, 1, 9));

    CalendarModel model;
    model.setCalculation(&m_calculation);
    CalendarLog log(model);
    model.setActiveMonth(month);
    QVERIFY(log.waitCompleted());
    settle();
    for (int i = 0; i < CalendarModel::Cells; ++i) {
        // Each cell's day and both of its records follow gridDays.
        QCOMPARE(model.day(i), days.at(i));
        QCOMPARE(model.entry(i).first()->time().date(), days.at(i));
        QCOMPARE(model.entry(i).second()->time().date(), days.at(i));
    }
}

QTEST_GUILESS_MAIN(ModelsTest)
#include "tst_models.moc"
