// SPDX-License-Identifier: AGPL-3.0-or-later
// Void of course: the Moon's sign changes in a window, and the last exact major aspect to
// another body before each change.
#include "astro/calculation.h"

#include "astro/primitives.h"

#include <algorithm>
#include <cmath>

namespace astro {

namespace {

constexpr double AspectAngles[] = {0.0, 180.0, 120.0, 90.0, 60.0};
constexpr double Orb = 0.01;
constexpr int Bodies = 10; // Sun, Moon, Mercury ... Pluto

double separation(double a, double b)
{
    double d = std::fabs(a - b);
    if (d > 180.0) {
        d = 360.0 - d;
    }
    return d;
}

} // namespace

bool Calculation::isAspect(double longitude, const QVector<double>& longitudes)
{
    for (double l : longitudes) {
        const double d = separation(longitude, l);
        for (double a : AspectAngles) {
            if (std::fabs(d - a) < Orb) {
                return true;
            }
        }
    }
    return false;
}

bool Calculation::signAt(const QDateTime& t, int& sign, double& toNext)
{
    const double jd = julianDayFromLocalTime(t);
    std::lock_guard<std::mutex> lock(m_mutex);
    Position p;
    const bool ok = computePosition(m_bodyIndex, jd, m_observer, p);
    double a = 0.0;
    computeAyanamsa(jd, a);
    sign = astro::zodiac(p.longitude(), a);
    toNext = 30.0 - astro::zodiacDegrees(p.longitude(), a);
    return ok && jd != 0.0 && m_bodyIndex == Planet::MOON;
}

// The sign scan samples the hours from `from` and places each change on the first whole
// minute of the new sign within its hour. The Moon moves forward, never faster than
// SignBound: while the degrees left in its sign exceed k bounds, the next k samples (hours or
// minutes) cannot hold a change and are skipped. Every sample taken is one the literal scan
// takes, formed on the same grid, so both give the same minutes.
void Calculation::voidOfCourseEnds(const QDateTime& start, const QDateTime& stop,
                                   QVector<QDateTime>& ends, const std::atomic<bool>& cancel)
{
    constexpr double SignBound = 0.02; // degrees per minute, with a safety margin
    if (!start.isValid() || !stop.isValid()) {
        return;
    }
    // Steps of local time must follow the zone's real offsets in every year.
    const QDateTime from = exactLocalTime(start);
    const QDateTime to = exactLocalTime(stop);
    int sign = zodiac(from);
    QDateTime t = from;
    for (;;) {
        // The scan stops at the end of the ephemeris's range.
        if (cancel.load() || m_stopping.load() || to < t || !isSupportedDate(t.date())) {
            return;
        }
        int z = 0;
        double left = 0.0;
        // After a failed call (or for a body other than the Moon) the bound proves nothing.
        const bool sure = signAt(t, z, left);
        if (z == sign) {
            const int hours = sure ? std::max(1, int(std::floor(left / (60 * SignBound)))) : 1;
            t = t.addSecs(3600 * qint64(hours));
            continue;
        }
        // The hour holds a change: place it on the first whole minute of the new sign.
        for (QDateTime u = t.addSecs(-3600);;) {
            const bool minuteSure = signAt(u, z, left);
            if (z != sign) {
                ends.append(u);
                sign = z;
                break;
            }
            if (!(u < t)) {
                break;
            }
            const int minutes = minuteSure ? std::max(1, int(std::floor(left / SignBound))) : 1;
            const QDateTime next = u.addSecs(60 * qint64(minutes));
            u = t < next ? t : next;
        }
        t = t.addSecs(3600);
    }
}

void Calculation::voidOfCourseEndsByHours(const QDateTime& start, const QDateTime& stop,
                                          QVector<QDateTime>& ends, const std::atomic<bool>& cancel)
{
    if (!start.isValid() || !stop.isValid()) {
        return;
    }
    const QDateTime from = exactLocalTime(start);
    const QDateTime to = exactLocalTime(stop);
    int sign = zodiac(from);
    for (QDateTime t = from;; t = t.addSecs(3600)) {
        if (cancel.load() || m_stopping.load() || to < t || !isSupportedDate(t.date())) {
            return;
        }
        if (zodiac(t) == sign) {
            continue;
        }
        for (QDateTime u = t.addSecs(-3600); u <= t; u = u.addSecs(60)) {
            const int z = zodiac(u);
            if (z != sign) {
                ends.append(u);
                sign = z;
                break;
            }
        }
    }
}

bool Calculation::aspectLongitudes(const QDateTime& t, double& moon, QVector<double>& others)
{
    // The mutex is taken per body, so other users of the calculation interleave.
    const double jd = julianDayFromLocalTime(t);
    bool ok = true;
    for (int body = 0, k = 0; body < Bodies; ++body) {
        Position p;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ok &= computePosition(body, jd, m_observer, p);
        }
        if (body == Planet::MOON) {
            moon = p.longitude();
        } else {
            others[k++] = p.longitude();
        }
    }
    return ok;
}

// The backward search visits only the minutes on which an aspect can be exact. No Moon-body
// separation changes faster than SeparationBound per minute: the topocentric Moon moves up to
// about 0.015 deg/min at the equator (0.0105 geocentric plus the diurnal parallax swing), and
// the fastest planet, Mercury, adds at most 0.0016. A separation that misses every aspect by
// more than the orb plus k bounds cannot reach one within k minutes, so those minutes are
// skipped. Aspect windows are only a minute or two wide, so there is no bisection: every
// candidate minute is formed on the same grid as the literal scan.
VoidOfCourse Calculation::voidOfCourse(const QDateTime& change)
{
    constexpr double SeparationBound = 0.02; // degrees per minute, with a safety margin
    if (!change.isValid()) {
        return VoidOfCourse();
    }
    const QDateTime end = exactLocalTime(change);
    QVector<double> others(Bodies - 1);
    QDateTime t = end.addSecs(-60);
    for (;;) {
        if (m_stopping.load() || !isSupportedDate(t.date())) {
            return VoidOfCourse();
        }
        double moon = 0.0;
        const bool failed = !aspectLongitudes(t, moon, others);
        if (isAspect(moon, others)) {
            break;
        }
        double gap = 360.0;
        for (double l : others) {
            const double d = separation(moon, l);
            for (double a : AspectAngles) {
                gap = std::min(gap, std::fabs(d - a) - Orb);
            }
        }
        // After a failed call the numbers prove nothing: one minute at a time.
        const int skip = failed ? 1 : std::max(1, int(std::floor(gap / SeparationBound)));
        t = t.addSecs(-60 * qint64(skip));
    }
    return VoidOfCourse(t, end, zodiac(t));
}

VoidOfCourse Calculation::voidOfCourseByMinutes(const QDateTime& change)
{
    if (!change.isValid()) {
        return VoidOfCourse();
    }
    const QDateTime end = exactLocalTime(change);
    QVector<double> others(Bodies - 1);
    QDateTime t = end.addSecs(-60);
    for (;; t = t.addSecs(-60)) {
        if (m_stopping.load() || !isSupportedDate(t.date())) {
            return VoidOfCourse();
        }
        double moon = 0.0;
        aspectLongitudes(t, moon, others);
        if (isAspect(moon, others)) {
            break;
        }
    }
    return VoidOfCourse(t, end, zodiac(t));
}

} // namespace astro
