// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/primitives.h"

#include "astro/localzone.h"
#include "astro/logging.h"

#include <QDebug>
#include <QTimeZone>

#include <swephexp.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>

namespace astro {

namespace {

constexpr int32 SiderealMode = SE_SIDM_J2000 + SE_SIDBIT_ECL_T0; // 274
constexpr int32 PositionFlags = SEFLG_TOPOCTR | SEFLG_SIDEREAL;  // 98304
constexpr int32 RiseTransFlags = SEFLG_SIDEREAL;                 // 65536
constexpr int32 EphemerisMask = SEFLG_JPLEPH | SEFLG_SWIEPH | SEFLG_MOSEPH;
constexpr double AtmosphericPressure = 1013.25;
constexpr double AtmosphericTemperature = 16.0;
constexpr double RoundTripTolerance = 0.05; // seconds; the noise seen is below 0.01 s

// -1 not probed yet, 0 library default, 1 built-in theory directly.
std::atomic<int> probedBuiltIn{-1};
std::atomic<int> overrideBuiltIn{-1};

void setUpThisThread()
{
    swe_set_ephe_path(nullptr);
    swe_set_sid_mode(SiderealMode, 0.0, 0.0);
}

// Debian builds the library with thread-local state: every thread needs the set-up before
// its first call, or it computes tropical positions and has no observer. deinit() resets the
// state, so a generation count tells each thread to set up again.
std::atomic<int> generation{0};

void ensureThread()
{
    thread_local int ready = -1;
    const int current = generation.load();
    if (ready != current) {
        setUpThisThread();
        ready = current;
    }
}

// Within a request (a scope on this thread) only its first library failure is logged: past the
// ephemeris's range every one of thousands of calls would fail alike.
thread_local int errorScopes = 0;
thread_local bool errorLogged = false;

void logLibraryError(const QString& line)
{
    if (errorScopes > 0) {
        if (errorLogged) {
            return;
        }
        errorLogged = true;
    }
    qCWarning(lcAstro).noquote() << line;
}

// Qt 5 converts local times itself only between 1970 and 2037. Before, it applies the zone's
// present standard offset (a summer instant of 1965 in New York would be an hour off); after,
// the offset of the same date in 2037 (Berlin's last Sunday of March moves, Casablanca's
// changes follow Ramadan). The C library reads the zone's whole history and its rule for the
// future from the zone database; it takes every local date outside Qt's range.
bool qtConvertsLocal(const QDate& date)
{
    // Qt fakes the conversion from 2037-12-30 on, within a day of its last 32-bit second.
    return date.year() >= 1970 && date < QDate(2037, 12, 30);
}

// After Qt's range a local time is held in the system zone (below). Before it, a plain local
// time whose conversions go through the C library: Qt's zones do not read the years before 1970.
bool heldInZone(const QDate& date)
{
    return date >= QDate(2037, 12, 30);
}

// QDate has no year 0 (-1 is 1 BC); the library and the C library count 0 as 1 BC.
int astronomicalYear(int year)
{
    return year < 0 ? year + 1 : year;
}

int calendarYear(int astronomical)
{
    return astronomical <= 0 ? astronomical - 1 : astronomical;
}

// Wall-clock fields read as seconds since the epoch, as if they were UTC.
qint64 wallSeconds(const QDate& date, const QTime& clock)
{
    return (date.toJulianDay() - 2440588) * 86400 + clock.msecsSinceStartOfDay() / 1000;
}

QDateTime toUtc(const QDateTime& time)
{
    if (time.isValid() && time.timeSpec() == Qt::LocalTime) {
        // The zone's offsets as read once; times skipped or repeated go the long way below.
        const QTime clock = time.time();
        qint64 utc = 0;
        if (localzone::utcFromLocal(wallSeconds(time.date(), clock), utc)) {
            return QDateTime::fromMSecsSinceEpoch(utc * 1000 + clock.msec(), Qt::UTC);
        }
    }
    if (time.isValid() && time.timeSpec() == Qt::LocalTime && !qtConvertsLocal(time.date())) {
        const QDate date = time.date();
        const QTime clock = time.time();
        std::tm fields{};
        fields.tm_year = astronomicalYear(date.year()) - 1900;
        fields.tm_mon = date.month() - 1;
        fields.tm_mday = date.day();
        fields.tm_hour = clock.hour();
        fields.tm_min = clock.minute();
        fields.tm_sec = clock.second();
        fields.tm_isdst = -1; // the zone's history decides
        errno = 0;
        const std::time_t seconds = std::mktime(&fields);
        if (seconds != std::time_t(-1) || errno == 0) {
            return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
        }
    }
    return time.toUTC();
}

// The system zone's conversions read the zone database's rule for the future and know the
// hours the clocks skip in those years, which Qt's plain local time does not.
QTimeZone systemZone()
{
    return localzone::systemZone();
}

// The local time of a UTC instant, with the offset then in force.
QDateTime toLocal(const QDateTime& utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const int offset = localzone::offsetAt(seconds);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

void probe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ensureThread();
        double values[6] = {};
        char error[AS_MAXCH] = {};
        const int32 ret = swe_calc_ut(2451545.0, SE_SUN, 0, values, error);
        probedBuiltIn = (ret >= 0 && (ret & EphemerisMask) == SEFLG_MOSEPH) ? 1 : 0;
    });
}

int32 ephemerisFlag()
{
    return usesBuiltInEphemeris() ? SEFLG_MOSEPH : 0;
}

bool riseTrans(long body, double jd, const Position& observer, int32 event, double& result)
{
    ensureThread();
    double geopos[3] = {observer.x(), observer.y(), observer.z()};
    double times[10] = {};
    char error[AS_MAXCH] = {};
    const int32 ret = swe_rise_trans(jd, static_cast<int32>(body), nullptr, RiseTransFlags, event,
                                     geopos, AtmosphericPressure, AtmosphericTemperature, times,
                                     error);
    if (ret < 0) {
        logLibraryError(QStringLiteral("asRiseTrans() error: ") + QString::fromUtf8(error));
    }
    result = times[0];
    return ret >= 0;
}

double normalised(double longitude, double ayanamsa)
{
    // Wrapped both ways: before 2000 the ayanamsa is negative and d can reach 360.
    double d = longitude - ayanamsa;
    if (!std::isfinite(d)) {
        return 0.0;
    }
    d = std::fmod(d, 360.0);
    if (d < 0) {
        d += 360.0;
    }
    if (d >= 360.0) {
        d -= 360.0;
    }
    return d;
}

} // namespace

void init()
{
    ensureThread();
    probe();
    localzone::watchSystemZone();
}

void deinit()
{
    swe_close();
    ++generation;
}

bool usesBuiltInEphemeris()
{
    const int forced = overrideBuiltIn.load();
    if (forced >= 0) {
        return forced == 1;
    }
    if (probedBuiltIn.load() < 0) {
        probe();
    }
    return probedBuiltIn.load() == 1;
}

void setBuiltInEphemerisOverride(bool enabled)
{
    overrideBuiltIn = enabled ? 1 : 0;
}

void resetBuiltInEphemerisOverride()
{
    overrideBuiltIn = -1;
}

double julianDayFromLocalTime(const QDateTime& time)
{
    ensureThread();
    // The offset in force at that instant, not today's: the other side of a daylight-saving
    // change would otherwise be an hour off.
    const QDateTime utc = toUtc(time);
    const QDate date = utc.date();
    const QTime clock = utc.time();
    // An invalid date keeps its year 0, which the library refuses, as it should.
    const int year = date.isValid() ? astronomicalYear(date.year()) : date.year();
    double result[2] = {};
    char error[AS_MAXCH] = {};
    const int32 ret = swe_utc_to_jd(year, date.month(), date.day(), clock.hour(),
                                    clock.minute(), static_cast<double>(clock.second()),
                                    SE_GREG_CAL, result, error);
    if (ret == ERR) {
        logLibraryError(QStringLiteral("asUtcToJd() error: %1").arg(QString::fromUtf8(error)));
        return 0.0;
    }
    return result[1];
}

namespace {

// The UTC minute of jd and the seconds into it.
QDateTime utcMinuteOf(double jd, double& seconds)
{
    ensureThread();
    int32 year = 0;
    int32 month = 0;
    int32 day = 0;
    int32 hour = 0;
    int32 minute = 0;
    seconds = 0.0;
    swe_jdut1_to_utc(jd, SE_GREG_CAL, &year, &month, &day, &hour, &minute, &seconds);
    return QDateTime(QDate(calendarYear(year), month, day), QTime(hour, minute), Qt::UTC);
}

} // namespace

QDateTime localTimeFromJulianDay(double jd)
{
    double seconds = 0.0;
    QDateTime utc = utcMinuteOf(jd, seconds);
    // The library's way back from UT1 leaves a few milliseconds of noise: a whole minute
    // comes back as 59.9998 s of the minute before, half of all round trips a minute early.
    if (seconds >= 60.0 - RoundTripTolerance) {
        utc = utc.addSecs(60);
    }
    QDateTime local = toLocal(utc);
    // Zones with historical offsets in seconds would otherwise carry them.
    const int stray = local.time().second();
    if (stray != 0) {
        local = local.addSecs(-stray);
    }
    return local;
}

QDateTime localTimeFromJulianDayToSecond(double jd)
{
    double seconds = 0.0;
    const QDateTime utc = utcMinuteOf(jd, seconds);
    return toLocal(utc.addSecs(qint64(std::lround(seconds))));
}

LibraryErrorScope::LibraryErrorScope()
{
    if (errorScopes++ == 0) {
        errorLogged = false;
    }
}

LibraryErrorScope::~LibraryErrorScope()
{
    --errorScopes;
}

QDate firstSupportedDate()
{
    return QDate(-3000, 1, 1);
}

QDate lastSupportedDate()
{
    return QDate(3000, 12, 31);
}

bool isSupportedDate(const QDate& date)
{
    return date.isValid() && date >= firstSupportedDate() && date <= lastSupportedDate();
}

QDateTime exactLocalTime(const QDateTime& time)
{
    if (!time.isValid()) {
        return time;
    }
    if (time.timeSpec() == Qt::OffsetFromUTC &&
        localzone::offsetAt(time.toSecsSinceEpoch()) == time.offsetFromUtc()) {
        return time; // already so
    }
    if (time.timeSpec() == Qt::LocalTime) {
        qint64 utc = 0;
        if (!localzone::utcFromLocal(wallSeconds(time.date(), time.time()), utc) &&
            !heldInZone(time.date())) {
            return time; // skipped or repeated: as Qt holds it
        }
    }
    return toLocal(toUtc(time));
}

QDateTime localDateTime(const QDate& date, const QTime& clock)
{
    qint64 utc = 0;
    if (localzone::utcFromLocal(wallSeconds(date, clock), utc)) {
        return toLocal(QDateTime::fromMSecsSinceEpoch(utc * 1000 + clock.msec(), Qt::UTC));
    }
    return heldInZone(date) ? QDateTime(date, clock, systemZone()) : QDateTime(date, clock);
}

namespace {

QDateTime startOfDay(const QDate& date)
{
    qint64 utc = 0;
    if (localzone::utcFromLocal(wallSeconds(date, QTime(0, 0)), utc)) {
        return toLocal(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC));
    }
    return heldInZone(date) ? date.startOfDay(systemZone()) : date.startOfDay();
}

} // namespace

QDateTime firstInstantFrom(const QDate& date)
{
    // A day can be skipped whole (a zone moving across the date line): take the next.
    for (int d = 0; d < 3; ++d) {
        const QDateTime start = startOfDay(date.addDays(d));
        if (start.isValid()) {
            return start;
        }
    }
    return QDateTime();
}

QDateTime lastMinuteOf(const QDate& day)
{
    const QDateTime t = localDateTime(day, QTime(23, 59));
    if (t.isValid()) {
        return t;
    }
    // Where the clocks jump forward late in the evening: the last minute that exists.
    const QDateTime last = startOfDay(day.addDays(1)).addSecs(-60);
    return last.isValid() && last.date() == day ? last : QDateTime();
}

QString getBodyName(long body)
{
    ensureThread();
    char name[AS_MAXCH] = {};
    swe_get_planet_name(static_cast<int>(body), name);
    return QString::fromUtf8(name);
}

bool computePosition(long body, double jd, const Position& observer, Position& result)
{
    ensureThread();
    swe_set_topo(observer.x(), observer.y(), observer.z());
    double values[6] = {};
    char error[AS_MAXCH] = {};
    const int32 ret = swe_calc_ut(jd, static_cast<int32>(body), PositionFlags | ephemerisFlag(),
                                  values, error);
    if (ret < 0) {
        logLibraryError(QStringLiteral("asCalcUt() error: ") + QString::fromUtf8(error));
    }
    result = Position(values[0], values[1], values[2]);
    return ret >= 0;
}

void computePhenomena(long body, double jd, const Position& observer, Phenomena& result)
{
    ensureThread();
    swe_set_topo(observer.x(), observer.y(), observer.z());
    double attributes[20] = {};
    char error[AS_MAXCH] = {};
    const int32 ret = swe_pheno_ut(jd, static_cast<int32>(body), PositionFlags | ephemerisFlag(),
                                   attributes, error);
    if (ret < 0) {
        logLibraryError(QStringLiteral("asPhenoUt() error: ") + QString::fromUtf8(error));
    }
    result = Phenomena(attributes[1], attributes[3], attributes[4]);
}

bool computeRising(long body, double jd, const Position& observer, double& result)
{
    return riseTrans(body, jd, observer, SE_CALC_RISE, result);
}

bool computeSetting(long body, double jd, const Position& observer, double& result)
{
    return riseTrans(body, jd, observer, SE_CALC_SET, result);
}

bool computeUpperTransit(long body, double jd, const Position& observer, double& result)
{
    return riseTrans(body, jd, observer, SE_CALC_MTRANSIT, result);
}

bool computeLowerTransit(long body, double jd, const Position& observer, double& result)
{
    return riseTrans(body, jd, observer, SE_CALC_ITRANSIT, result);
}

void computeAyanamsa(double jd, double& result)
{
    ensureThread();
    double value = 0.0;
    char error[AS_MAXCH] = {};
    const int32 ret = swe_get_ayanamsa_ex_ut(jd, 0, &value, error);
    if (ret < 0) {
        logLibraryError(QStringLiteral("asGetAyanamsaExUt() error: ") + QString::fromUtf8(error));
    }
    result = value;
}

bool computeEquatorial(long body, double jd, const Position& observer, Position& result)
{
    ensureThread();
    swe_set_topo(observer.x(), observer.y(), observer.z());
    double values[6] = {};
    char error[AS_MAXCH] = {};
    const int32 ret = swe_calc_ut(jd, static_cast<int32>(body),
                                  SEFLG_TOPOCTR | SEFLG_EQUATORIAL | ephemerisFlag(), values, error);
    if (ret < 0) {
        logLibraryError(QStringLiteral("asCalcUt() error: ") + QString::fromUtf8(error));
    }
    result = Position(values[0], values[1], values[2]);
    return ret >= 0;
}

double siderealTimeDegrees(double jd)
{
    ensureThread();
    return swe_sidtime(jd) * 15.0;
}

namespace {

constexpr double Rad = 3.14159265358979323846 / 180.0;

double wrap360(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

} // namespace

double brightLimbAngle(double sunRa, double sunDec, double ra, double dec)
{
    const double dRa = (sunRa - ra) * Rad;
    const double y = std::cos(sunDec * Rad) * std::sin(dRa);
    const double x = std::sin(sunDec * Rad) * std::cos(dec * Rad) -
                     std::cos(sunDec * Rad) * std::sin(dec * Rad) * std::cos(dRa);
    return wrap360(std::atan2(y, x) / Rad);
}

double parallacticAngle(double hourAngle, double dec, double latitude)
{
    const double h = hourAngle * Rad;
    const double y = std::sin(h);
    const double x = std::tan(latitude * Rad) * std::cos(dec * Rad) - std::sin(dec * Rad) * std::cos(h);
    return std::atan2(y, x) / Rad;
}

double zenithAngle(double brightLimb, double parallactic)
{
    if (!std::isfinite(brightLimb) || !std::isfinite(parallactic)) {
        return qQNaN();
    }
    return wrap360(brightLimb - parallactic);
}

int phaseIndex(double phase)
{
    if (!(phase >= 0.0 && phase <= 1.0)) {
        return -1;
    }
    // Half a hundredth of the cycle on either side of each principal phase.
    constexpr double Half = 0.005;
    const double quarter = phase * 4.0;
    const int nearest = int(std::lround(quarter)) % 4;
    const double distance = std::fabs(phase - std::round(quarter) / 4.0);
    if (distance < Half) {
        return nearest * 2;
    }
    return int(std::floor(quarter)) % 4 * 2 + 1;
}

QString phaseName(int index)
{
    static const char* const Names[] = {"New Moon",  "Waxing Crescent", "First Quarter",
                                        "Waxing Gibbous", "Full Moon", "Waning Gibbous",
                                        "Third Quarter",  "Waning Crescent"};
    return index >= 0 && index < 8 ? QString::fromLatin1(Names[index]) : QString();
}

double phase(double bodyLongitude, double sunLongitude)
{
    double d = bodyLongitude - sunLongitude;
    if (d < 0) {
        d += 360.0;
    }
    if (d > 360.0) {
        d -= 360.0;
    }
    return d / 360.0;
}

int zodiac(double longitude, double ayanamsa)
{
    const int sign = static_cast<int>(std::floor(normalised(longitude, ayanamsa) / 30.0));
    return qBound(0, sign, 11);
}

double zodiacDegrees(double longitude, double ayanamsa)
{
    const double d = normalised(longitude, ayanamsa);
    return d - std::floor(d / 30.0) * 30.0;
}

int lunarDay(double phase, const QDateTime& previousNewMoon, const QDateTime& nextNewMoon)
{
    const double a = julianDayFromLocalTime(previousNewMoon);
    const double b = julianDayFromLocalTime(nextNewMoon);
    const float x = static_cast<float>((b - a) * phase);
    return static_cast<int>(std::floor(x) + 1.0f);
}

} // namespace astro
