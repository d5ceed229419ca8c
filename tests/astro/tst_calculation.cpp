// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "tests/common/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace astro;

namespace {

// The mean synodic month in days, used to bound how far a phase search may land from its start.
constexpr double SynodicMonth = 29.530587981;
// One minute in Julian days.
constexpr double OneMinute = 1.0 / 1440.0;

// Distance of two phase fractions on the circle.
double phaseDistance(double a, double b)
{
    // 0.98 and 0.01 are 0.03 apart around the circle, not 0.97.
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
}

} // namespace

class CalculationTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void setBody_data();
    void setBody();
    void invalidBodyKeepsTheOldOne();
    void observerSignals();
    void sunHasPhaseZero();
    void eventTimesAreWholeMinutesOrNull();
    void phaseSearch_data();
    void phaseSearch();
    void phaseSearchAroundAnEvent();
    void phaseSearchTargetsAndResolution();
    void phaseInstantsDoNotDependOnTheStart_data();
    void phaseInstantsDoNotDependOnTheStart();
    void brightLimbAngles_data();
    void brightLimbAngles();
};

void CalculationTest::initTestCase()
{
    init();
    registerMetaTypes();
}

// The default body is the Moon, as the rows that leave "moon" stored show. Names are trimmed and
// lowercased, and an unknown name changes nothing.
void CalculationTest::setBody_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("emitted");
    QTest::newRow("capital") << "Mars" << "mars" << 1;
    QTest::newRow("blanks and capitals") << "  SUN " << "sun" << 1;
    QTest::newRow("same text again") << "moon" << "moon" << 0;
    QTest::newRow("the same body written otherwise") << " Moon" << "moon" << 0;
    QTest::newRow("unknown") << "comet" << "moon" << 0;
}

// The name is kept as the body's own name: another spelling of the same body is no change.
void CalculationTest::setBody()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(int, emitted);
    Calculation calculation;
    QSignalSpy spy(&calculation, &Calculation::bodyChanged);
    LogCapture log;
    calculation.setBody(name);
    QCOMPARE(calculation.body(), stored);
    QCOMPARE(spy.count(), emitted);
    if (emitted) {
        QCOMPARE(spy.first().first().toString(), stored);
        // Setting the same name again, or the same body in capitals, must send no further
        // bodyChanged.
        calculation.setBody(name);
        calculation.setBody(stored.toUpper());
        QCOMPARE(spy.count(), 1);
    }
}

void CalculationTest::invalidBodyKeepsTheOldOne()
{
    Calculation calculation;
    calculation.setBody(QStringLiteral("Mars"));
    const double jd = 2461387.0;
    const double marsLongitude = calculation.position(jd).longitude();
    LogCapture log;
    calculation.setBody(QStringLiteral("comet"));
    // An unknown body logs exactly one message and leaves both the body and its results unchanged.
    QCOMPARE(log.all(), QStringList{QStringLiteral("invalid body 'comet'")});
    QCOMPARE(calculation.body(), QStringLiteral("mars"));
    QCOMPARE(calculation.position(jd).longitude(), marsLongitude);
}

void CalculationTest::observerSignals()
{
    Calculation calculation;
    QStringList order;
    connect(&calculation, &Calculation::observerChanged, this, [&](Position) { order << QStringLiteral("observer"); });
    connect(&calculation, &Calculation::observerVectorChanged, this, [&](QVector3D) { order << QStringLiteral("vector"); });

    // The zero vector equals the default observer, so neither signal may be sent.
    calculation.setObserverVector(QVector3D(0, 0, 0)); // the default observer already
    QVERIFY(order.isEmpty());

    calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
    // The observer signal must come before the vector signal.
    QCOMPARE(order, (QStringList{QStringLiteral("observer"), QStringLiteral("vector")}));
    // The float coordinates widened to double must come back exactly.
    QCOMPARE(calculation.observer().longitude(), double(13.405f));
    QCOMPARE(calculation.observerVector(), QVector3D(13.405f, 52.52f, 0));

    order.clear();
    calculation.setObserver(Position(double(13.405f), double(52.52f), 0.0));
    // The same place given as a Position changes nothing, so no signal is sent.
    QVERIFY(order.isEmpty());
}

void CalculationTest::sunHasPhaseZero()
{
    Calculation calculation;
    calculation.setBody(QStringLiteral("sun"));
    // About 25 instants spaced 777.7 days apart; for the Sun the phase must be exactly 0 at each
    // of them.
    for (double jd = 2451545.0; jd < 2470000.0; jd += 777.7) {
        QCOMPARE(calculation.phase(jd), 0.0);
    }
}

void CalculationTest::eventTimesAreWholeMinutesOrNull()
{
    Calculation calculation;
    calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
    // The start has 45 seconds, so events rounded to whole minutes must show seconds of 0.
    const QDateTime time(QDate(2026, 12, 12), QTime(21, 0, 45));
    const QDateTime events[] = {calculation.nextRisingTime(time), calculation.nextSettingTime(time),
                                calculation.upperTransitTime(time),
                                calculation.lowerTransitTime(time)};
    for (const QDateTime& event : events) {
        QVERIFY(event.isValid());
        // Each event must come after the start and within two days of it.
        QVERIFY(event > time && event < time.addDays(2));
        QCOMPARE(event.time().second(), 0);
    }

    // Far north the Moon neither rises nor sets for days: no date in 4713 BC, just none.
    calculation.setObserverVector(QVector3D(15.0f, 80.0f, 0));
    LogCapture log;
    int missing = 0;
    for (int day = 0; day < 30; ++day) {
        const QDateTime rise = calculation.nextRisingTime(time.addDays(day));
        if (!rise.isValid()) {
            ++missing;
        } else {
            QVERIFY(rise.date().year() >= 2026);
        }
    }
    QVERIFY(missing > 0);
    // Each missing rise logs exactly one asRiseTrans() error.
    QCOMPARE(log.count(QStringLiteral("asRiseTrans() error: ")), missing);
}

void CalculationTest::phaseSearch_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<uint>("steps");
    QTest::addColumn<bool>("backward");
    // Four targets times two resolutions times two directions make 16 rows.
    for (double target : {0.0, 0.25, 0.5, 0.75}) {
        for (uint steps : {1440u, 86400u}) {
            for (bool backward : {true, false}) {
                QTest::addRow("%g/%u/%s", target, steps, backward ? "back" : "forward")
                    << target << steps << backward;
            }
        }
    }
}

void CalculationTest::phaseSearch()
{
    QFETCH(double, target);
    QFETCH(uint, steps);
    QFETCH(bool, backward);
    Calculation calculation;
    calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
    // The Moon's synodic speed is about 1/29.5 of a cycle per day: a resolution of one step
    // leaves the phase within two steps' worth of motion.
    const double tolerance = 2.0 / steps / 29.5 + 1e-9;
    // Starts from Julian day 2415020.5 about every ten years, about twenty in all; the extra 0.37
    // day varies the time of day.
    for (double jd = 2415020.5; jd < 2488070.5; jd += 3652.4 + 0.37) {
        const double found = calculation.lunarPhaseTime(jd, target, steps, backward);
        QVERIFY2(phaseDistance(calculation.phase(found), target) < tolerance,
                 qPrintable(QString::number(jd, 'f', 3)));
        if (backward) {
            // Backward results must not lie past the start by more than one step, and must lie
            // less than a lunation plus a day before it; forward results the same way round.
            QVERIFY(found <= jd + 1.0 / steps && jd - found < SynodicMonth + 1.0);
        } else {
            QVERIFY(found >= jd - 1.0 / steps && found - jd < SynodicMonth + 1.0);
        }
    }
}

void CalculationTest::phaseSearchAroundAnEvent()
{
    Calculation calculation;
    // A full moon near the fixed day, found to one second.
    const double fullMoon = calculation.nextLunarPhaseTime(2461387.0, 0.5, 86400);

    const double after = fullMoon + 1.0 / 24.0;
    const double next = calculation.nextLunarPhaseTime(after, 0.5, 1440);
    // An hour after the full moon, forward must find the next one, about a synodic month later.
    // The 0.6-day slack allows for lunations of unequal length.
    QVERIFY(qAbs(next - fullMoon - SynodicMonth) < 0.6);
    // Backward from the same moment must find that full moon again, within two minutes.
    QVERIFY(qAbs(calculation.previousLunarPhaseTime(after, 0.5, 1440) - fullMoon) < 2 * OneMinute);

    const double newMoon = calculation.nextLunarPhaseTime(2461387.0, 0.0, 86400);
    // Ten minutes after: backward finds that new moon, not the one before.
    QVERIFY(qAbs(calculation.previousLunarPhaseTime(newMoon + 10 * OneMinute, 0.0, 1440) - newMoon)
            < 2 * OneMinute);
    // Ten minutes before: forward finds it, backward the one a lunation earlier.
    QVERIFY(qAbs(calculation.nextLunarPhaseTime(newMoon - 10 * OneMinute, 0.0, 1440) - newMoon)
            < 2 * OneMinute);
    const double earlier = calculation.previousLunarPhaseTime(newMoon - 10 * OneMinute, 0.0, 1440);
    // Ten minutes before the new moon, backward must skip it and find the one about a lunation
    // earlier.
    QVERIFY(qAbs(newMoon - earlier - SynodicMonth) < 0.6);

    // The QDateTime forms: local, whole seconds.
    const QDateTime local = calculation.previousLunarPhaseTime(
        QDateTime(QDate(2026, 12, 12), QTime(21, 0)), 0.0, 86400);
    // The QDateTime forms must give local times in whole seconds.
    QCOMPARE(local.time().msec(), 0);
    QVERIFY(local.date() >= QDate(2026, 11, 12) && local.date() <= QDate(2026, 12, 12));
}

void CalculationTest::phaseSearchTargetsAndResolution()
{
    Calculation calculation;
    const double jd = 2461387.25;
    // Whole cycles are dropped from the target.
    QCOMPARE(calculation.lunarPhaseTime(jd, 1.5, 1440, false), calculation.lunarPhaseTime(jd, 0.5, 1440, false));
    QCOMPARE(calculation.lunarPhaseTime(jd, 1.0, 1440, true), calculation.lunarPhaseTime(jd, 0.0, 1440, true));

    // No resolution: the uniform-motion estimate itself.
    const double p0 = calculation.phase(jd);
    // Moves at uniform speed from the current phase to the target, adding a lunation when the
    // target is already behind. With p0 = 0.7 it gives jd + 0.8 months; with p0 = 0.3, jd + 0.2
    // months.
    const double estimate = jd - p0 * SynodicMonth + 0.5 * SynodicMonth + (p0 > 0.5 ? SynodicMonth : 0.0);
    QCOMPARE(calculation.lunarPhaseTime(jd, 0.5, 0, false), estimate);

    // Starting exactly on the wanted phase, both directions refine from the start.
    const double exact = calculation.lunarPhaseTime(jd, p0, 86400, true);
    QVERIFY(qAbs(exact - jd) < 0.01);
    QVERIFY(qAbs(calculation.lunarPhaseTime(jd, p0, 86400, false) - jd) < 0.01);
}

void CalculationTest::phaseInstantsDoNotDependOnTheStart_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("index");
    // index is the phaseIndex() the phase must have at the found instant.
    QTest::newRow("Berlin new moons") << 13.405 << 52.52 << 0.0 << 0;
    QTest::newRow("Berlin first quarters") << 13.405 << 52.52 << 0.25 << 2;
    QTest::newRow("Berlin full moons") << 13.405 << 52.52 << 0.5 << 4;
    QTest::newRow("Berlin third quarters") << 13.405 << 52.52 << 0.75 << 6;
    QTest::newRow("Anchorage full moons") << -149.9 << 61.22 << 0.5 << 4;
}

// Every event of 2026 comes out on the same second from starts spread over the weeks before
// it (forward) and the days after it (backward), at every resolution; at that second the
// phase carries the event's name.
void CalculationTest::phaseInstantsDoNotDependOnTheStart()
{
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QFETCH(double, target);
    QFETCH(int, index);
    Calculation calculation;
    calculation.setObserver(Position(longitude, latitude, 0.0));
    QDateTime cursor(QDate(2026, 1, 1), QTime(0, 0));
    for (int event = 0; event < 12; ++event) {
        // Each event is found forward at one-second resolution; the cursor then moves three days
        // past it, so the next call finds the following event.
        const QDateTime instant = calculation.nextLunarPhaseTime(cursor, target, 86400);
        // Starts from 7 hours to about 26 days before the event, 37 hours apart. Each is 17
        // seconds off the hour, so no start falls on a whole hour.
        for (int hours = 7; hours < 26 * 24; hours += 37) {
            const QDateTime from = instant.addSecs(-3600 * hours - 17);
            QCOMPARE(calculation.nextLunarPhaseTime(from, target, 1440), instant);
        }
        // Backward starts from one minute, 59 minutes, ten hours and three days after the event.
        for (int minutes : {1, 59, 600, 3 * 1440}) {
            const QDateTime from = instant.addSecs(60 * minutes);
            QCOMPARE(calculation.previousLunarPhaseTime(from, target, 1440), instant);
        }
        QCOMPARE(phaseIndex(calculation.phase(instant)), index);
        cursor = instant.addDays(3);
    }
}

void CalculationTest::brightLimbAngles_data()
{
    QTest::addColumn<QJsonObject>("expected");
    // Computed with another ephemeris and, for the zenith angle, by another route
    // (tests/data/limb-angles.json names the script).
    QFile file(qEnvironmentVariable("QUILLARET_TEST_DATA") + QStringLiteral("/limb-angles.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).object().value("cases").toArray();
    QVERIFY(!cases.isEmpty());
    for (const QJsonValue& c : cases) {
        QTest::newRow(qPrintable(c.toObject().value("name").toString())) << c.toObject();
    }
}

// The three angles agree with the independent values within half a degree.
void CalculationTest::brightLimbAngles()
{
    QFETCH(QJsonObject, expected);
    const auto off = [](double a, double b) {
        // Distance of two angles around the circle: 359 and 1 are 2 degrees apart.
        const double d = std::fmod(std::fabs(a - b), 360.0);
        return std::min(d, 360.0 - d);
    };
    Calculation calculation;
    calculation.setObserverVector(QVector3D(float(expected.value("longitude").toDouble()),
                                            float(expected.value("latitude").toDouble()), 0));
    const QDateTime utc = QDateTime::fromString(expected.value("utc").toString(), Qt::ISODate);
    QVERIFY(utc.isValid());
    double brightLimb = 0.0;
    double parallactic = 0.0;
    // limbAngles() reports success and fills both angles through its reference parameters; the
    // zenith angle is derived from the two.
    QVERIFY(calculation.limbAngles(julianDayFromLocalTime(utc), brightLimb, parallactic));
    const double zenith = zenithAngle(brightLimb, parallactic);
    const QString text = QStringLiteral("%1 %2 %3").arg(brightLimb).arg(parallactic).arg(zenith);
    QVERIFY2(off(brightLimb, expected.value("brightLimbAngle").toDouble()) < 0.5, qPrintable(text));
    QVERIFY2(off(parallactic, expected.value("parallacticAngle").toDouble()) < 0.5, qPrintable(text));
    QVERIFY2(off(zenith, expected.value("zenithBrightLimbAngle").toDouble()) < 0.5, qPrintable(text));
    // The bright-limb and zenith angles must lie in [0, 360) and the parallactic angle in (-180,
    // 180].
    QVERIFY(brightLimb >= 0.0 && brightLimb < 360.0 && zenith >= 0.0 && zenith < 360.0);
    QVERIFY(parallactic > -180.0 && parallactic <= 180.0);
}

QTEST_GUILESS_MAIN(CalculationTest)
#include "tst_calculation.moc"
