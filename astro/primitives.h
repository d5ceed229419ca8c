// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "astro/types.h"

#include <QDateTime>
#include <QString>

namespace astro {

// Library set-up for the process: no data path, sidereal J2000 mode. The same set-up is
// repeated lazily on every other thread, because the library keeps its state per thread.
void init();
void deinit();

// Local date-time <-> Julian day (UT), each with the UTC offset in force at that instant.
double julianDayFromLocalTime(const QDateTime& time);
QDateTime localTimeFromJulianDay(double jd);
// The same to the nearest whole second (a phase instant).
QDateTime localTimeFromJulianDayToSecond(double jd);

// The dates computed. The library's built-in theory covers Julian days 625000.5 to 2818000.5
// (3 Feb 3002 BC to 29 Apr 3003); these leave room for the searches around an instant (a
// lunation, a month grid). Past them the library fails on every call.
QDate firstSupportedDate(); // 1 January 3000 BC
QDate lastSupportedDate();  // 31 December 3000
bool isSupportedDate(const QDate& date);

// While one lives on a thread, only the first library failure there is logged: one request
// past the ephemeris's range would otherwise write a line per call.
class LibraryErrorScope
{
public:
    LibraryErrorScope();
    ~LibraryErrorScope();
    LibraryErrorScope(const LibraryErrorScope&) = delete;
    LibraryErrorScope& operator=(const LibraryErrorScope&) = delete;
};

// The same instant as a local time that converts exactly: after the years Qt converts itself
// (to 2037) a time in the system zone, else unchanged (a UTC time made local).
QDateTime exactLocalTime(const QDateTime& time);
// The local date-time of these fields, exact in every year; invalid where the clocks skip it.
QDateTime localDateTime(const QDate& date, const QTime& clock);

// The first instant of date, or of the next day that has one (a zone moving across the date
// line skips a day whole); and 23:59 of day, or the last whole minute it has. Invalid where
// no such instant exists.
QDateTime firstInstantFrom(const QDate& date);
QDateTime lastMinuteOf(const QDate& day);

QString getBodyName(long body);

// Returns false when the library reported a failure (result is then (0, 0, 0)).
bool computePosition(long body, double jd, const Position& observer, Position& result);
void computePhenomena(long body, double jd, const Position& observer, Phenomena& result);
// Each returns false when the library found no event (or failed); result then holds the
// library's first time value, 0 when it wrote none.
bool computeRising(long body, double jd, const Position& observer, double& result);
bool computeSetting(long body, double jd, const Position& observer, double& result);
bool computeUpperTransit(long body, double jd, const Position& observer, double& result);
bool computeLowerTransit(long body, double jd, const Position& observer, double& result);
void computeAyanamsa(double jd, double& result);
// Apparent topocentric right ascension, declination (degrees, of date) and distance (AU).
bool computeEquatorial(long body, double jd, const Position& observer, Position& result);
// Greenwich apparent sidereal time in degrees.
double siderealTimeDegrees(double jd);

// Position angle (degrees, 0 to 360, from north through east) of the midpoint of the bright
// limb of a body at (ra, dec) lit by the Sun at (sunRa, sunDec), all in degrees.
double brightLimbAngle(double sunRa, double sunDec, double ra, double dec);
// Parallactic angle (degrees, -180 to 180) of a body at hour angle and declination for an
// observer at latitude, all in degrees: the angle from north to the zenith at the body.
double parallacticAngle(double hourAngle, double dec, double latitude);
// The bright limb's angle from the zenith (0 to 360): their difference; NaN without both.
double zenithAngle(double brightLimb, double parallactic);

double phase(double bodyLongitude, double sunLongitude);
int zodiac(double longitude, double ayanamsa);
double zodiacDegrees(double longitude, double ayanamsa);
int lunarDay(double phase, const QDateTime& previousNewMoon, const QDateTime& nextNewMoon);
// The eight named phases, each principal one a band of one hundredth of the cycle centred on
// its exact instant (so that instant itself carries the name): 0 New Moon, 1 Waxing Crescent,
// 2 First Quarter, 3 Waxing Gibbous, 4 Full Moon, 5 Waning Gibbous, 6 Third Quarter,
// 7 Waning Crescent; -1 for a phase outside 0..1.
int phaseIndex(double phase);
QString phaseName(int index); // empty for -1

// Whether position and phenomena calls ask the library for its built-in theory directly.
// That is switched on when no data files exist: the library would fall back to the same
// theory after searching for the files on every call.
bool usesBuiltInEphemeris();
// Test seam: forces the choice (true, false) or restores the probed one (reset).
void setBuiltInEphemerisOverride(bool enabled);
void resetBuiltInEphemerisOverride();

} // namespace astro
