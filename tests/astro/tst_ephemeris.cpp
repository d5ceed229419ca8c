// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/ephemeris.h"
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "tests/common/watchdog.h"

#include <QQmlEngine>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

using namespace astro;

namespace {

// Collects every date-time a record exposes into one list, so a test can check each of them in a
// single loop: all null on a default record, all valid and whole-second on a computed one.
QList<QDateTime> dateTimes(const Ephemeris& e)
{
    return {e.time(),         e.prevNewMoon(),      e.nextNewMoon(),      e.prevFirstQuarter(),
            e.nextFirstQuarter(), e.prevFullMoon(), e.nextFullMoon(),     e.prevThirdQuarter(),
            e.nextThirdQuarter(), e.nextRising(),   e.nextSetting(),      e.upperTransit(),
            e.lowerTransit(),     e.prevMidDay(),   e.nextMidDay(),       e.voidStart(),
            e.voidEnd()};
}

// Receives a calculation's signals queued on this thread, as QML does (QSignalSpy would
// record them on the emitting pool thread).
class Receiver : public QObject
{
public:
    // The queued connections make both lambdas run on the thread that owns the Receiver, and only
    // while that thread processes events. The pool threads that emit never touch begun or records
    // directly.
    explicit Receiver(Calculation& calculation)
    {
        connect(&calculation, &Calculation::beginEphemeris, this, [this] { ++begun; },
                Qt::QueuedConnection);
        // The receiver takes ownership of each emitted record by wrapping it in a unique_ptr, so
        // records left in the vector are deleted with the Receiver. The vector keeps arrival
        // order, which the ordering checks rely on.
        connect(&calculation, &Calculation::ephemerisCalculated, this,
                [this](Ephemeris* e) { records.emplace_back(e); }, Qt::QueuedConnection);
    }
    // qWaitFor spins the event loop while it polls, and that is what delivers the queued signals.
    // It returns false after 30 seconds without the count.
    bool waitFor(size_t count) { return QTest::qWaitFor([&] { return records.size() >= count; }, 30000); }

    // Counts beginEphemeris deliveries, so a test can check that every begin was followed by a
    // record.
    int begun = 0;
    std::vector<std::unique_ptr<Ephemeris>> records;
};

// Runs one full request and waits for its record.
std::unique_ptr<Ephemeris> request(Calculation& calculation, const QDateTime& time)
{
    // Connected before the request is made, so no emission can come before anything is listening.
    Receiver receiver(calculation);
    calculation.fullEphemeris(time);
    // Returns null on timeout, and callers QVERIFY the pointer. Any later records are deleted with
    // the local Receiver; only the first one moves out.
    if (!receiver.waitFor(1)) {
        return nullptr;
    }
    return std::move(receiver.records.front());
}

} // namespace

class EphemerisTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultRecord();
    void isVoC_data();
    void isVoC();
    void settersCutToTheSecond();
    void fullRecord();
    void recordAtAPhaseInstantNamesIt_data();
    void recordAtAPhaseInstantNamesIt();
    void invalidTimeEmitsNothing();
    void quickRequestsEndWithTheLast_data();
    void quickRequestsEndWithTheLast();
    void recordIsHandedToTheGuiThread();
    void poolAndGuiThreadsAgree();
    void destroyingWhileTasksRunIsSafe();
};

void EphemerisTest::initTestCase()
{
    // Runs once before the first test function, so every test below starts from the same prepared
    // state.
    init();
    registerMetaTypes();
}

void EphemerisTest::defaultRecord()
{
    // A default-constructed record uses -1 as its marker for an unset sign, phase, illumination
    // and ayanamsa, while longitude defaults to 0.
    Ephemeris e;
    QCOMPARE(e.voidZodiac(), -1);
    QVERIFY(!e.isVoC());
    QCOMPARE(e.phase(), -1.0);
    QCOMPARE(e.illumination(), -1.0);
    QCOMPARE(e.ayanamsa(), -1.0);
    QCOMPARE(e.longitude(), 0.0);
    for (const QDateTime& t : dateTimes(e)) {
        QVERIFY(t.isNull());
    }
    // No record: no sign, lunar day or phase, rather than Aries and day 1.
    QVERIFY(!e.isValid());
    // lunarDay uses 0 and phaseIndex uses -1 as its empty marker; the bright-limb angle is NaN
    // rather than a number.
    QCOMPARE(e.zodiac(), -1);
    QCOMPARE(e.lunarDay(), 0);
    QCOMPARE(e.phaseIndex(), -1);
    QVERIFY(e.phaseName().isEmpty());
    QVERIFY(qIsNaN(e.zenithBrightLimbAngle()));
}

void EphemerisTest::isVoC_data()
{
    QTest::addColumn<int>("zodiac");
    QTest::addColumn<int>("minutesAfterStart");
    QTest::addColumn<bool>("voc");
    // The period runs 10:00 to 12:00.
    QTest::newRow("at start") << 3 << 0 << true;
    QTest::newRow("inside") << 3 << 60 << true;
    QTest::newRow("at end") << 3 << 120 << true;
    // Together with the rows above, this shows that both ends are inclusive. 09:59 and 12:01 fall
    // outside, while 10:00 and 12:00 count.
    QTest::newRow("minute before") << 3 << -1 << false;
    QTest::newRow("minute after") << 3 << 121 << false;
    // A void sign of -1 means there is no period, so even 11:00, inside the start-to-end window,
    // is not void.
    QTest::newRow("no period") << -1 << 60 << false;
}

void EphemerisTest::isVoC()
{
    QFETCH(int, zodiac);
    QFETCH(int, minutesAfterStart);
    QFETCH(bool, voc);
    const QDateTime start(QDate(2026, 12, 12), QTime(10, 0));
    Ephemeris e;
    e.setVoidZodiac(zodiac);
    e.setVoidStart(start);
    e.setVoidEnd(start.addSecs(120 * 60));
    // Minutes become seconds. For the "minute after" row, 10:00 + 121 * 60 s gives 12:01, one
    // minute past the 12:00 end.
    e.setTime(start.addSecs(minutesAfterStart * 60));
    QCOMPARE(e.isVoC(), voc);
}

void EphemerisTest::settersCutToTheSecond()
{
    Ephemeris e;
    e.setTime(QDateTime(QDate(2026, 12, 12), QTime(18, 30, 45, 999)));
    // Milliseconds are dropped by truncation: 45.999 s becomes 45 s, not 46 s.
    QCOMPARE(e.time(), QDateTime(QDate(2026, 12, 12), QTime(18, 30, 45)));
    // In the hour that repeats when daylight saving ends, both instants keep their offset.
    const QDateTime firstPass = QDateTime(QDate(2026, 10, 25), QTime(0, 30, 10), Qt::UTC).toLocalTime();
    const QDateTime secondPass = firstPass.addSecs(3600);
    // This check holds only in a zone whose clocks go back at that instant. Equal wall-clock times
    // are what make the two offset checks below meaningful.
    QCOMPARE(firstPass.time(), secondPass.time());
    e.setTime(firstPass);
    // The comparison uses milliseconds since the epoch, so a setter that rebuilt the time from its
    // wall-clock reading and landed on the other pass would fail here.
    QCOMPARE(e.time().toMSecsSinceEpoch(), firstPass.toMSecsSinceEpoch());
    e.setTime(secondPass);
    QCOMPARE(e.time().toMSecsSinceEpoch(), secondPass.toMSecsSinceEpoch());
    // toMinute drops the seconds but keeps the second pass's offset. The 10 s of 00:30:10 go, so
    // the result is exactly 10000 ms earlier.
    QCOMPARE(Ephemeris::toMinute(secondPass).toMSecsSinceEpoch(),
             secondPass.toMSecsSinceEpoch() - 10000);
    // An invalid date-time stays null rather than being turned into some time.
    e.setVoidEnd(QDateTime());
    QVERIFY(e.voidEnd().isNull());
}

void EphemerisTest::fullRecord()
{
    Calculation calculation;
    calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
    Receiver receiver(calculation);
    const QDateTime time(QDate(2026, 12, 12), QTime(18, 30, 45));
    // One request must give exactly one begin and one record.
    calculation.fullEphemeris(time);
    QVERIFY(receiver.waitFor(1));
    QCOMPARE(receiver.begun, 1);
    const auto& e = receiver.records.front();
    QCOMPARE(e->time(), time);
    for (const QDateTime& t : dateTimes(*e)) {
        QVERIFY(t.isValid());
        // Every date-time in the record is cut to a whole second, like the setters.
        QCOMPARE(t.time().msec(), 0);
    }
    // The mid-day neighbours lie exactly one calendar day either side of the record's own time.
    QCOMPARE(e->prevMidDay(), e->time().addDays(-1));
    QCOMPARE(e->nextMidDay(), e->time().addDays(1));
    // Each pair of phase instants brackets the record time, with both ends allowed to equal it.
    QVERIFY(e->prevNewMoon() <= e->time() && e->time() <= e->nextNewMoon());
    QVERIFY(e->prevFullMoon() <= e->time() && e->time() <= e->nextFullMoon());
    QVERIFY(e->prevFirstQuarter() <= e->time() && e->time() <= e->nextFirstQuarter());
    QVERIFY(e->prevThirdQuarter() <= e->time() && e->time() <= e->nextThirdQuarter());
    QVERIFY(e->nextRising() > time && e->nextSetting() > time);
    // Phase is a fraction in [0, 1), illumination lies in [0, 1], and lunar days run from 1 to 30.
    QVERIFY(e->phase() >= 0.0 && e->phase() < 1.0);
    QVERIFY(e->illumination() >= 0.0 && e->illumination() <= 1.0);
    QVERIFY(e->lunarDay() >= 1 && e->lunarDay() <= 30);
    QCOMPARE(e->zodiac(), calculation.zodiac(time));
    // The void period ends at the first sign change from midnight, within two days.
    QVERIFY(e->voidZodiac() >= 0);
    QVERIFY(e->voidEnd() >= time.date().startOfDay() && e->voidEnd() <= time.date().addDays(2).startOfDay());
    // The sign after the period is the next one, with wrap-around. For example, a void sign of 11
    // gives (11 + 1) % 12 = 0.
    QCOMPARE((e->voidZodiac() + 1) % 12, calculation.zodiac(e->voidEnd()));
}

void EphemerisTest::recordAtAPhaseInstantNamesIt_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<QString>("name");
    // The target is the fraction of the cycle passed to nextLunarPhaseTime, paired with the name
    // the record must give at that instant.
    QTest::newRow("new") << 0.0 << "New Moon";
    QTest::newRow("first quarter") << 0.25 << "First Quarter";
    QTest::newRow("full") << 0.5 << "Full Moon";
    QTest::newRow("third quarter") << 0.75 << "Third Quarter";
}

// Clicking a phase's date puts the panel at that instant: its record names that phase.
void EphemerisTest::recordAtAPhaseInstantNamesIt()
{
    QFETCH(double, target);
    QFETCH(QString, name);
    Calculation calculation;
    calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
    // Months 1, 6 and 11 give three instants per phase, spread across the year.
    for (int month = 1; month <= 12; month += 5) {
        const QDateTime instant =
            calculation.nextLunarPhaseTime(QDateTime(QDate(2026, month, 1), QTime(0, 0)), target, 86400);
        const auto e = request(calculation, instant);
        QVERIFY(e);
        // The record keeps the instant exactly, and phaseName must name the phase even when the
        // time falls right on it.
        QCOMPARE(e->time(), instant);
        QCOMPARE(e->phaseName(), name);
    }
}

void EphemerisTest::invalidTimeEmitsNothing()
{
    Calculation calculation;
    Receiver receiver(calculation);
    // An invalid time must produce neither a beginEphemeris nor a record.
    calculation.fullEphemeris(QDateTime());
    // A valid request queued after it proves the first has run.
    calculation.fullEphemeris(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    QVERIFY(receiver.waitFor(1));
    // Draining the pool and then processing events flushes any late queued signal before counting.
    // Then one begin and one record can only come from the valid request.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(receiver.begun, 1);
    QCOMPARE(receiver.records.size(), size_t(1));
}

void EphemerisTest::quickRequestsEndWithTheLast_data()
{
    QTest::addColumn<int>("requests");
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("10") << 10;
}

// Arrow clicks in the panel: whatever runs, the record shown last is the last instant asked
// for, records come in the order asked, and every begin has its record.
void EphemerisTest::quickRequestsEndWithTheLast()
{
    QFETCH(int, requests);
    Calculation calculation;
    Receiver receiver(calculation);
    QDateTime time;
    for (int i = 0; i < requests; ++i) {
        // The loop sends requests for 21:00 on consecutive days from 1 March without waiting, so
        // later requests arrive while earlier ones may still be running.
        time = QDateTime(QDate(2026, 3, 1).addDays(i), QTime(21, 0));
        calculation.fullEphemeris(time);
    }
    QVERIFY(QTest::qWaitFor([&] {
        return !receiver.records.empty() && receiver.records.back()->time() == time;
    }, 60000));
    {
        // Scoped so that the watchdog covers only the pool drain.
        const Watchdog watchdog("the pool after the last record");
        QThreadPool::globalInstance()->waitForDone();
    }
    QCoreApplication::processEvents();
    QCOMPARE(receiver.records.back()->time(), time);
    // Some requests may be skipped, so the record count may be below the number of requests. Every
    // begin must still have ended in a record.
    QCOMPARE(receiver.begun, int(receiver.records.size()));
    for (size_t i = 1; i < receiver.records.size(); ++i) {
        // Times must strictly increase, so no older record may arrive after a newer one.
        QVERIFY(receiver.records[i - 1]->time() < receiver.records[i]->time());
    }
}

void EphemerisTest::recordIsHandedToTheGuiThread()
{
    Calculation calculation;
    const auto e = request(calculation, QDateTime(QDate(2026, 7, 1), QTime(12, 0)));
    QVERIFY(e);
    // The record arrives on the GUI thread with no parent and with JavaScript ownership, so a QML
    // engine's garbage collector may delete it.
    QCOMPARE(e->thread(), QCoreApplication::instance()->thread());
    QCOMPARE(e->parent(), nullptr);
    QCOMPARE(QQmlEngine::objectOwnership(e.get()), QQmlEngine::JavaScriptOwnership);
}

void EphemerisTest::poolAndGuiThreadsAgree()
{
    Calculation calculation;
    calculation.setObserverVector(QVector3D(-70.65f, -33.45f, 0));
    const QDateTime start(QDate(2026, 3, 1), QTime(6, 0));
    struct Sample
    {
        double phase;
        int zodiac;
        double newMoon;
        double rising;
    };
    const auto sample = [&](int i) {
        // Steps of 7919 s spread the samples over varied clock times. The 40 samples span 39 *
        // 7919 = 308841 s, about 3.6 days.
        const QDateTime t = start.addSecs(i * 7919);
        return Sample{calculation.phase(t), calculation.zodiac(t),
                      calculation.nextLunarPhaseTime(julianDayFromLocalTime(t), 0.0, 1440),
                      calculation.nextRisingTime(julianDayFromLocalTime(t))};
    };
    constexpr int Samples = 40;
    QVector<Sample> single;
    // The single-threaded baseline is computed before any concurrency starts.
    for (int i = 0; i < Samples; ++i) {
        single << sample(i);
    }
    // Fresh pool threads and this thread at once, all on the one calculation.
    QVector<Sample> there(Samples);
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w) {
        threads.emplace_back([&, w] {
            // Four threads take interleaved indices w, w + 4, …, so each slot of there is written
            // by exactly one thread. For example, thread 2 fills 2, 6, …, 38.
            for (int i = w; i < Samples; i += 4) {
                there[i] = sample(i);
            }
        });
    }
    QVector<Sample> here;
    // This thread computes the same samples while the workers run.
    for (int i = 0; i < Samples; ++i) {
        here << sample(i);
    }
    for (auto& thread : threads) {
        // Joining before the comparison makes every write to there visible here.
        thread.join();
    }
    for (int i = 0; i < Samples; ++i) {
        // Both the worker results and this thread's results must match the single-threaded
        // baseline.
        for (const Sample& s : {there[i], here[i]}) {
            QCOMPARE(s.phase, single[i].phase);
            QCOMPARE(s.zodiac, single[i].zodiac);
            QCOMPARE(s.newMoon, single[i].newMoon);
            QCOMPARE(s.rising, single[i].rising);
        }
    }
}

void EphemerisTest::destroyingWhileTasksRunIsSafe()
{
    // Queued and running requests, then the calculation goes: no crash, no hang, and no
    // record is emitted once the destructor has returned.
    for (int round = 0; round < 3; ++round) {
        // Heap-allocated so the test decides exactly when the destructor runs relative to the
        // queued work.
        auto* calculation = new Calculation;
        std::atomic<int> emitted{0};
        // With a direct connection, the lambda runs on the emitting thread, so emissions are
        // counted as they happen. The counter is atomic because pool threads increment it while
        // this thread reads it. The lambda deletes each record because nothing else owns it.
        connect(calculation, &Calculation::ephemerisCalculated, calculation,
                [&emitted](Ephemeris* e) {
                    ++emitted;
                    delete e;
                },
                Qt::DirectConnection);
        for (int i = 0; i < 12; ++i) {
            calculation->fullEphemeris(QDateTime(QDate(2026, 1 + i, 10), QTime(12, 0)));
        }
        // Round 0 deletes at once, round 1 after 40 ms and round 2 after 80 ms, so destruction
        // meets different amounts of progress.
        QTest::qWait(round * 40);
        const Watchdog watchdog("destroying a calculation with queued and running requests");
        delete calculation;
        const int atDestruction = emitted.load();
        // Not all twelve requests may have finished before the destructor returned.
        QVERIFY(atDestruction < 12);
        QThreadPool::globalInstance()->waitForDone();
        // Once the pool has drained, the count must not have moved since destruction.
        QCOMPARE(emitted.load(), atDestruction);
    }
}

QTEST_GUILESS_MAIN(EphemerisTest)
#include "tst_ephemeris.moc"
