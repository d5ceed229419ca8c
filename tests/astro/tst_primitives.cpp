// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/primitives.h"
#include "tests/common/logcapture.h"
#include "tests/common/testzone.h"

#include <QtTest>

#include <swephexp.h>

#include <thread>

using namespace astro;

namespace {

// Julian day of a UTC instant straight from the Unix epoch, independent of the library.
double julianDayOfUtc(const QString& iso)
{
    // Parsing with Qt::ISODate honours the "Z" suffix, and toUTC() makes the epoch milliseconds
    // independent of the host zone; an unparsable string gives an invalid QDateTime.
    const QDateTime utc = QDateTime::fromString(iso, Qt::ISODate).toUTC();
    // 2440587.5 is the Julian day of 1970-01-01 00:00 UTC, and a day has 86400000 ms, so
    // "1970-01-02T00:00:00Z" gives 2440588.5.
    return 2440587.5 + double(utc.toMSecsSinceEpoch()) / 86400000.0;
}

// One second in days (about 1.157e-5), the tolerance for every comparison of Julian days below.
constexpr double OneSecond = 1.0 / 86400.0;

} // namespace

class PrimitivesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void julianDayUsesOffsetOfTheInstant_data();
    void julianDayUsesOffsetOfTheInstant();
    void skippedHoursAfter2037_data();
    void skippedHoursAfter2037();
    void wholeMinutesSurviveRoundTrip();
    void julianDayRoundTripWithinAMinute();
    void millisecondsAreIgnored();
    void invalidTimeGivesZero();
    void yearsBeforeOne();
    void phase_data();
    void phase();
    void zodiac_data();
    void zodiac();
    void lunarDay_data();
    void lunarDay();
    void builtInEphemerisGivesIdenticalNumbers();
    void everyThreadComputesSidereal();
    void riseNotFoundIsReported();
    void supportedDatesAreComputed();
    void oneFailureLinePerRequest();
    void setUpSurvivesDeinit();
};

// Runs the library set-up once, before any other slot; setUpSurvivesDeinit and
// everyThreadComputesSidereal check that later calls do not depend on it having run in their
// thread or since deinit().
void PrimitivesTest::initTestCase()
{
    init();
}

// Each row pairs a wall-clock time in one zone with the UTC instant it must map to; offsets are
// checked on both sides of each change.
void PrimitivesTest::julianDayUsesOffsetOfTheInstant_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("utc");
    // Both sides of each change, in a northern and a southern zone.
    QTest::newRow("berlin winter") << "Europe/Berlin" << "2026-12-12T21:00:00" << "2026-12-12T20:00:00Z";
    QTest::newRow("berlin summer") << "Europe/Berlin" << "2026-07-01T12:00:00" << "2026-07-01T10:00:00Z";
    QTest::newRow("berlin before spring") << "Europe/Berlin" << "2026-03-29T01:59:00" << "2026-03-29T00:59:00Z";
    QTest::newRow("berlin after spring") << "Europe/Berlin" << "2026-03-29T03:00:00" << "2026-03-29T01:00:00Z";
    QTest::newRow("berlin 1950") << "Europe/Berlin" << "1950-01-15T06:30:00" << "1950-01-15T05:30:00Z";
    // Before 1970 Qt knows only the present standard offset; the zone's history says more.
    QTest::newRow("berlin summer 1949") << "Europe/Berlin" << "1949-07-01T12:00:00" << "1949-07-01T10:00:00Z";
    QTest::newRow("berlin summer 1965") << "Europe/Berlin" << "1965-07-01T12:00:00" << "1965-07-01T11:00:00Z";
    QTest::newRow("sydney wartime summer") << "Australia/Sydney" << "1943-01-01T12:00:00" << "1943-01-01T01:00:00Z";
    QTest::newRow("sydney 1969 winter") << "Australia/Sydney" << "1969-07-01T12:00:00" << "1969-07-01T02:00:00Z";
    QTest::newRow("sydney summer") << "Australia/Sydney" << "2026-12-12T21:00:00" << "2026-12-12T10:00:00Z";
    QTest::newRow("sydney winter") << "Australia/Sydney" << "2026-07-01T12:00:00" << "2026-07-01T02:00:00Z";
    QTest::newRow("sydney before autumn") << "Australia/Sydney" << "2026-04-05T01:30:00" << "2026-04-04T14:30:00Z";
    QTest::newRow("sydney after autumn") << "Australia/Sydney" << "2026-04-05T03:30:00" << "2026-04-04T17:30:00Z";
    // After 2037 Qt would take the offset of the same date in 2037, whose changes fall on
    // other days (Berlin 29 March and 25 October, Sydney 5 April).
    QTest::newRow("berlin 2041 before its late spring") << "Europe/Berlin" << "2041-03-30T12:00:00" << "2041-03-30T11:00:00Z";
    QTest::newRow("berlin 2041 after spring") << "Europe/Berlin" << "2041-03-31T03:00:00" << "2041-03-31T01:00:00Z";
    QTest::newRow("berlin 2041 before its late autumn") << "Europe/Berlin" << "2041-10-26T12:00:00" << "2041-10-26T10:00:00Z";
    QTest::newRow("berlin 2500 summer") << "Europe/Berlin" << "2500-07-01T12:00:00" << "2500-07-01T10:00:00Z";
    QTest::newRow("sydney 2041 before its late autumn") << "Australia/Sydney" << "2041-04-07T01:30:00" << "2041-04-06T14:30:00Z";
}

void PrimitivesTest::julianDayUsesOffsetOfTheInstant()
{
    QFETCH(QString, zone);
    QFETCH(QString, local);
    QFETCH(QString, utc);
    // A process has a single local zone, so the suite is run once per zone and rows for the other
    // zone are skipped rather than failed.
    if (testZone() != zone) {
        QSKIP("row for another time zone");
    }
    // The text has no offset, so Qt reads it as local time in the zone under test.
    const QDateTime time = QDateTime::fromString(local, Qt::ISODate);
    QVERIFY(time.isValid());
    // UT1 and UTC differ by less than a second.
    QVERIFY(qAbs(julianDayFromLocalTime(time) - julianDayOfUtc(utc)) < OneSecond);
    // The round trip must give back the same wall-clock fields; left(19) drops any offset suffix
    // so only yyyy-MM-ddTHH:mm:ss is compared.
    const QDateTime back = localTimeFromJulianDay(julianDayFromLocalTime(time));
    QCOMPARE(back.toString(Qt::ISODate).left(19), local);
    if (time.date().year() >= 1970) {
        // The instant itself too, as QML receives it (before 1970 only the fields are exact).
        QCOMPARE(back.toMSecsSinceEpoch(),
                 QDateTime::fromString(utc, Qt::ISODate).toMSecsSinceEpoch());
    }
}

void PrimitivesTest::skippedHoursAfter2037_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<bool>("exists");
    // 2041: Berlin skips 02:00-03:00 on 31 March, not on 29 March as in 2037.
    QTest::newRow("skipped in 2041") << QDate(2041, 3, 31) << QTime(2, 30) << false;
    QTest::newRow("skipped only in 2037") << QDate(2041, 3, 29) << QTime(2, 30) << true;
    QTest::newRow("after the change") << QDate(2041, 3, 31) << QTime(3, 0) << true;
    QTest::newRow("skipped in 2026") << QDate(2026, 3, 29) << QTime(2, 30) << false;
}

// Uses Berlin's 2041 and 2026 spring changes, so it only runs when the suite runs in that zone.
void PrimitivesTest::skippedHoursAfter2037()
{
    QFETCH(QDate, date);
    QFETCH(QTime, clock);
    QFETCH(bool, exists);
    if (testZone() != QLatin1String("Europe/Berlin")) {
        QSKIP("Berlin's changes");
    }
    // localDateTime must give an invalid QDateTime for a clock time inside a skipped hour, not
    // move it to the next valid hour.
    const QDateTime t = localDateTime(date, clock);
    QCOMPARE(t.isValid(), exists);
    // A time that exists must survive the Julian-day round trip unchanged and keep the clock it
    // was asked for, so no hour is silently added.
    if (exists) {
        QCOMPARE(localTimeFromJulianDay(julianDayFromLocalTime(t)), t);
        QCOMPARE(t.time(), clock);
    }
}

void PrimitivesTest::wholeMinutesSurviveRoundTrip()
{
    // Every minute of a day across a change, and a spread of years: none may come back a
    // minute early.
    const QDateTime start = QDate(2026, 3, 28).startOfDay();
    // 3 * 24 * 60 = 4320 minutes from 28 March, so Berlin's change on 29 March lies inside; the
    // step of 7 does not divide 60, so 618 samples fall on many different minutes of the hour.
    for (int minute = 0; minute < 3 * 24 * 60; minute += 7) {
        const QDateTime t = start.addSecs(minute * 60);
        // The whole QDateTime is compared, so a result that floating-point error in the Julian day
        // truncates to the minute before fails here.
        QCOMPARE(localTimeFromJulianDay(julianDayFromLocalTime(t)), t);
    }
    for (int year = 1901; year <= 2099; year += 3) {
        // The fields come from the year; 1901 gives month 1 + 5 = 6, day 1 + 25 = 26, hour 5 and
        // minute 41, i.e. 1901-06-26 05:41.
        const QDateTime t(QDate(year, 1 + year % 12, 1 + year % 28), QTime(year % 24, year % 60));
        // Only the formatted fields down to milliseconds are compared, so the check does not
        // depend on the instant Qt assigns to these local times.
        const QString fields = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
        QCOMPARE(localTimeFromJulianDay(julianDayFromLocalTime(t)).toString(fields),
                 t.toString(fields));
    }
}

void PrimitivesTest::julianDayRoundTripWithinAMinute()
{
    // Starts at a fraction that is not on a whole minute and steps 397.123 days, about 184 samples
    // across two centuries.
    for (double jd = 2415020.3; jd < 2488070.0; jd += 397.123) {
        const QDateTime local = localTimeFromJulianDay(jd);
        // Results are whole minutes: seconds and milliseconds are always zero.
        QCOMPARE(local.time().second(), 0);
        QCOMPARE(local.time().msec(), 0);
        const double back = julianDayFromLocalTime(local);
        // The minute is rounded down, not to nearest: a jd at 12:34:50 comes back as 12:34:00, 50
        // seconds below; back may exceed jd by at most a second of rounding.
        QVERIFY2(back <= jd + OneSecond && jd - back < 60 * OneSecond,
                 qPrintable(QString::number(jd, 'f', 6)));
    }
}

void PrimitivesTest::millisecondsAreIgnored()
{
    const QDateTime base(QDate(2026, 5, 4), QTime(10, 20, 30));
    // Adding 999 ms leaves the Julian day unchanged, so the sub-second part is dropped, while a
    // whole second still counts.
    QCOMPARE(julianDayFromLocalTime(base.addMSecs(999)), julianDayFromLocalTime(base));
    QVERIFY(julianDayFromLocalTime(base.addSecs(1)) > julianDayFromLocalTime(base));
}

void PrimitivesTest::invalidTimeGivesZero()
{
    // ignoreMessage also fails the test if no warning with this prefix is printed, so the invalid
    // input must both return 0.0 and log once.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^asUtcToJd\\(\\) error: ")));
    QCOMPARE(julianDayFromLocalTime(QDateTime()), 0.0);
}

void PrimitivesTest::yearsBeforeOne()
{
    // QDate's year -1 is 1 BC, the library's year 0: a leap year of 366 days before 1 AD.
    const QDateTime oneBC(QDate(-1, 3, 1), QTime(12, 0), Qt::UTC);
    const QDateTime oneAD(QDate(1, 3, 1), QTime(12, 0), Qt::UTC);
    // 1 March 1 BC to 1 March 1 AD spans no leap day, 365 days; one day earlier is 29 February 1
    // BC, so the span grows to 366, which shows the library treats that year as leap.
    QVERIFY(qAbs(julianDayFromLocalTime(oneAD) - julianDayFromLocalTime(oneBC) - 365.0) < 1e-6);
    QVERIFY(qAbs(julianDayFromLocalTime(oneAD) - julianDayFromLocalTime(oneBC.addDays(-1)) - 366.0) < 1e-6);
    // Compared with toLocalTime() because localTimeFromJulianDay gives local time, whose date can
    // differ from the UTC date.
    QCOMPARE(localTimeFromJulianDay(julianDayFromLocalTime(oneBC)).date(), oneBC.toLocalTime().date());
}

void PrimitivesTest::phase_data()
{
    QTest::addColumn<double>("body");
    QTest::addColumn<double>("sun");
    QTest::addColumn<double>("expected");
    // The rows expect the body's lead over the Sun as a fraction of the circle in [0, 1): 10 - 350
    // = -340 wraps to 20, so 20/360.
    QTest::newRow("ahead") << 10.0 << 350.0 << 20.0 / 360.0;
    QTest::newRow("behind") << 350.0 << 10.0 << 340.0 / 360.0;
    QTest::newRow("together") << 123.4 << 123.4 << 0.0;
    QTest::newRow("full") << 200.0 << 20.0 << 0.5;
}

void PrimitivesTest::phase()
{
    QFETCH(double, body);
    QFETCH(double, sun);
    QFETCH(double, expected);
    QCOMPARE(astro::phase(body, sun), expected);
}

void PrimitivesTest::zodiac_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("ayanamsa");
    QTest::addColumn<int>("sign");
    QTest::addColumn<double>("degrees");
    // The rows expect longitude minus ayanamsa, wrapped into [0, 360), then split into sign and
    // degrees: 0.5 - 0.6 = -0.1 wraps to 359.9, sign 11 at 29.9.
    QTest::newRow("just below zero") << 0.5 << 0.6 << 11 << 29.9;
    QTest::newRow("inside second sign") << 59.9 << 0.0 << 1 << 29.9;
    QTest::newRow("sign boundary") << 60.0 << 0.0 << 2 << 0.0;
    QTest::newRow("last sign") << 359.0 << 0.0 << 11 << 29.0;
    // Before 2000 the ayanamsa is negative: 359.9 - (-0.2) must wrap, not give sign 12.
    QTest::newRow("negative ayanamsa wraps") << 359.9 << -0.2 << 0 << 0.1;
    // 359.8 + 0.2 reaches exactly 360, which must give sign 0 at 0 degrees, never sign 12 or 30
    // degrees.
    QTest::newRow("exactly 360") << 359.8 << -0.2 << 0 << 0.0;
}

void PrimitivesTest::zodiac()
{
    QFETCH(double, longitude);
    QFETCH(double, ayanamsa);
    QFETCH(int, sign);
    QFETCH(double, degrees);
    QCOMPARE(astro::zodiac(longitude, ayanamsa), sign);
    const double d = zodiacDegrees(longitude, ayanamsa);
    // A tolerance rather than equality, because 359.9 + 0.2 - 360 is not exactly 0.1 in doubles.
    QVERIFY2(qAbs(d - degrees) < 1e-9, qPrintable(QString::number(d, 'g', 17)));
    QVERIFY(d >= 0.0 && d < 30.0);
}

void PrimitivesTest::lunarDay_data()
{
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("lunation");
    QTest::addColumn<int>("day");
    // The expected days agree with 1 plus the whole days elapsed: 0.5 * 29.5 = 14.75 gives 15, and
    // 0.999 * 29.53 = 29.50 gives 30.
    QTest::newRow("new") << 0.0 << 29.53 << 1;
    QTest::newRow("last") << 0.999 << 29.53 << 30;
    QTest::newRow("full of a 29.5-day month") << 0.5 << 29.5 << 15;
    QTest::newRow("second day") << 1.5 / 29.53 << 29.53 << 2;
}

void PrimitivesTest::lunarDay()
{
    QFETCH(double, phase);
    QFETCH(double, lunation);
    QFETCH(int, day);
    const QDateTime previous(QDate(2026, 1, 18), QTime(20, 52));
    // The next new moon is placed exactly lunation days after the previous one through Julian
    // days, so the function sees that month length, to the minute.
    const QDateTime next = localTimeFromJulianDay(julianDayFromLocalTime(previous) + lunation);
    QCOMPARE(astro::lunarDay(phase, previous, next), day);
}

void PrimitivesTest::builtInEphemerisGivesIdenticalNumbers()
{
    // The comparison only means something when the built-in shortcut is the default path.
    if (!usesBuiltInEphemeris()) {
        QSKIP("ephemeris data files are installed; the shortcut is off");
    }
    // Each Position is longitude, latitude, altitude: the origin, a mid-latitude city, a southern
    // site 500 m up and a site at 69 degrees north.
    const Position observers[] = {{0, 0, 0}, {13.405, 52.52, 0}, {-70.6, -33.4, 500}, {25.0, 69.0, 0}};
    for (double jd = 2415020.5; jd < 2488070.5; jd += 1234.567) {
        for (const Position& observer : observers) {
            // Body ids from SUN to PLUTO are walked as consecutive numbers.
            for (long body = Planet::SUN; body <= Planet::PLUTO; ++body) {
                Position viaDefault;
                Position direct;
                Phenomena phenoDefault;
                Phenomena phenoDirect;
                // Both paths run on the same inputs one after the other, and
                // resetBuiltInEphemerisOverride() restores the default so later iterations and
                // tests are unaffected.
                setBuiltInEphemerisOverride(false);
                computePosition(body, jd, observer, viaDefault);
                computePhenomena(body, jd, observer, phenoDefault);
                setBuiltInEphemerisOverride(true);
                computePosition(body, jd, observer, direct);
                computePhenomena(body, jd, observer, phenoDirect);
                resetBuiltInEphemerisOverride();
                QCOMPARE(direct.longitude(), viaDefault.longitude());
                QCOMPARE(direct.latitude(), viaDefault.latitude());
                QCOMPARE(direct.altitude(), viaDefault.altitude());
                QCOMPARE(phenoDirect.illumination(), phenoDefault.illumination());
                QCOMPARE(phenoDirect.diameter(), phenoDefault.diameter());
                QCOMPARE(phenoDirect.magnitude(), phenoDefault.magnitude());
            }
        }
    }
}

void PrimitivesTest::everyThreadComputesSidereal()
{
    const double jd = julianDayFromLocalTime(QDateTime(QDate(2026, 12, 12), QTime(21, 0)));
    const Position observer(13.405, 52.52, 0.0);
    Position here;
    computePosition(Planet::MOON, jd, observer, here);
    double ayanamsaHere = 0.0;
    computeAyanamsa(jd, ayanamsaHere);

    // A brand-new thread that never ran the set-up.
    QPair<Position, double> there;
    // The lambda captures by reference; join() finishes before there is read, so the two threads
    // never touch it at once.
    std::thread([&] {
        Position p;
        computePosition(Planet::MOON, jd, observer, p);
        double a = 0.0;
        computeAyanamsa(jd, a);
        there = qMakePair(p, a);
    }).join();
    // Equality shows the new thread, which never called init(), uses the same sidereal set-up as
    // the main thread.
    QCOMPARE(there.first.longitude(), here.longitude());
    QCOMPARE(there.second, ayanamsaHere);

    // And the value is sidereal on the J2000 ecliptic: the tropical longitude of date is larger
    // by the precession since 2000, which is the ayanamsa (another mode would be ~25 degrees off).
    double tropical[6] = {};
    char error[AS_MAXCH] = {};
    // SEFLG_TOPOCTR needs the observer set first, so the tropical value is for the same place as
    // here.
    swe_set_topo(observer.x(), observer.y(), observer.z());
    swe_calc_ut(jd, SE_MOON, SEFLG_TOPOCTR, tropical, error);
    // Adding 360 before fmod keeps the difference in [0, 360) when the tropical longitude has
    // wrapped past 0: 3.0 - 338.9 + 360 = 24.1.
    const double precession = std::fmod(tropical[0] - here.longitude() + 360.0, 360.0);
    QVERIFY2(qAbs(precession - ayanamsaHere) < 0.05, qPrintable(QString::number(precession)));
}

void PrimitivesTest::supportedDatesAreComputed()
{
    // Every call a request makes around the first and last dates (a lunation either way)
    // succeeds; a little further the library fails.
    LogCapture log;
    const Position observer(0.0, 0.0, 0.0);
    // The first day from midnight and the last to 23:59, so the whole supported range is covered.
    const double first = julianDayFromLocalTime(QDateTime(firstSupportedDate(), QTime(0, 0)));
    const double last = julianDayFromLocalTime(QDateTime(lastSupportedDate(), QTime(23, 59)));
    QVERIFY(first > 0.0);
    // 90 days beyond each end covers what a request reads around a date; all of these must succeed
    // without any log line.
    for (const double jd : {first - 90.0, first, last, last + 90.0}) {
        Position p;
        QVERIFY2(computePosition(Planet::MOON, jd, observer, p), qPrintable(QString::number(jd)));
        QVERIFY(computePosition(Planet::PLUTO, jd, observer, p));
    }
    QVERIFY(log.all().isEmpty());
    Position p;
    // Three years past the last date the library fails, so the supported range ends before what
    // the library computes.
    QVERIFY(!computePosition(Planet::MOON, last + 3 * 365.25, observer, p));
    QVERIFY(!isSupportedDate(lastSupportedDate().addDays(1)));
    QVERIFY(!isSupportedDate(firstSupportedDate().addDays(-1)));
    QVERIFY(!isSupportedDate(QDate()));
}

void PrimitivesTest::oneFailureLinePerRequest()
{
    const Position observer(0.0, 0.0, 0.0);
    const double beyond = 5373462.0; // the year 9999
    LogCapture log;
    {
        // Each LibraryErrorScope bounds a request: inside one, the 51 failures below, including
        // those under the nested scope, produce one log line in all.
        const LibraryErrorScope request;
        for (int i = 0; i < 50; ++i) {
            Position p;
            computePosition(Planet::MOON, beyond + i, observer, p);
        }
        const LibraryErrorScope nested; // part of the same request
        Position p;
        computePosition(Planet::SUN, beyond, observer, p);
    }
    QCOMPARE(log.all().size(), 1);
    {
        const LibraryErrorScope next;
        Position p;
        computePosition(Planet::MOON, beyond, observer, p);
    }
    // A new scope is a new request and logs its own line.
    QCOMPARE(log.all().size(), 2);
    // Outside a request every failure is its own line, as before.
    Position p;
    computePosition(Planet::MOON, beyond, observer, p);
    computePosition(Planet::MOON, beyond, observer, p);
    // The two calls outside any scope add one line each, giving 1 + 1 + 2 = 4.
    QCOMPARE(log.count(QStringLiteral("asCalcUt() error: ")), 4);
}

void PrimitivesTest::riseNotFoundIsReported()
{
    // At 80 degrees north the Moon stays up (or down) for days around its standstill.
    const Position arctic(15.0, 80.0, 0.0);
    LogCapture log;
    int missing = 0;
    // 30 consecutive days near the Moon's standstill; a day with no rising is counted as missing.
    for (double jd = 2461400.5; jd < 2461430.5; jd += 1.0) {
        double result = -1.0;
        if (!computeRising(Planet::MOON, jd, arctic, result)) {
            ++missing;
        }
    }
    QVERIFY(missing > 0);
    // Each failed rising search logs exactly one line with this prefix.
    QCOMPARE(log.count(QStringLiteral("asRiseTrans() error: ")), missing);
}

void PrimitivesTest::setUpSurvivesDeinit()
{
    // Closing the library resets its state; the next call must set it up again, not compute
    // in the default sidereal mode.
    const Position observer(13.405, 52.52, 0.0);
    Position before;
    // Computed before deinit() so the value after it has a reference from the set-up state.
    computePosition(Planet::MOON, 2461387.0, observer, before);
    deinit();
    Position after;
    computePosition(Planet::MOON, 2461387.0, observer, after);
    QCOMPARE(after.longitude(), before.longitude());
}

// QTEST_GUILESS_MAIN starts a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(PrimitivesTest)
#include "tst_primitives.moc"
