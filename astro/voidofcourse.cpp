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
    constexpr double MeanHourlySpeed = 0.55; // degrees
    if (!start.isValid() || !stop.isValid()) {
        return;
    }
    // Steps of local time must follow the zone's real offsets in every year.
    const QDateTime from = exactLocalTime(start);
    const QDateTime to = exactLocalTime(stop);
    int sign = zodiac(from);
    QDateTime t = from;
    QDateTime oldAt;        // the last sample known to hold `sign`
    double oldLeft = -1.0;  // and the degrees it had left, while sure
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
            int hours = 1;
            if (sure) {
                // No change within `safe` hours; at the speed just seen the change comes in
                // about `guess` hours. Jumping there and stepping back over an overshoot takes
                // the same samples as the literal scan would find the change with.
                const int safe = std::max(1, int(std::floor(left / (60 * SignBound))));
                double speed = MeanHourlySpeed;
                if (oldLeft > left && oldAt.isValid()) {
                    speed = (oldLeft - left) / (double(oldAt.secsTo(t)) / 3600.0);
                }
                const int guess = int(std::ceil(left / std::max(speed, 0.3)));
                hours = std::max(safe, guess);
                const QDateTime jump = t.addSecs(3600 * qint64(hours));
                // Near the ends of the window and of the range only the proven skip.
                if (to < jump || !isSupportedDate(jump.date())) {
                    hours = safe;
                }
                oldLeft = left;
            } else {
                oldLeft = -1.0;
            }
            oldAt = t;
            t = t.addSecs(3600 * qint64(hours));
            continue;
        }
        // A new sign at t: step back to the first sampled hour that has it.
        bool stepSure = sure;
        while (stepSure && oldAt.isValid() && oldAt < t.addSecs(-3600)) {
            int back = 0;
            double backLeft = 0.0;
            stepSure = signAt(t.addSecs(-3600), back, backLeft);
            if (back == sign) {
                break;
            }
            t = t.addSecs(-3600);
            left = backLeft;
        }
        if (!stepSure) {
            // Not sure of the steps back: every hour from the last one known, literally.
            for (QDateTime u = oldAt.addSecs(3600); u < t; u = u.addSecs(3600)) {
                if (zodiac(u) != sign) {
                    t = u;
                    break;
                }
            }
        }
        // The hour holds a change: place it on the first whole minute of the new sign.
        const QDateTime change = firstMinuteOfSign(t, sign, 30.0 - left, sure && stepSure, z);
        if (change.isValid()) {
            ends.append(change);
            sign = z;
        }
        oldAt = t;
        oldLeft = -1.0;
        t = t.addSecs(3600);
    }
}

// The first whole minute of the hour before t whose sign is not `sign` (t's is not). The Moon
// moves forward, so the hour's minutes read the old sign up to the change and the new one
// from it: a minute interpolated from the degrees on either side, then moved until the minute
// before it still has the old sign. Without that certainty (a failed call) every minute is
// tried in turn, as the literal scan does.
QDateTime Calculation::firstMinuteOfSign(const QDateTime& t, int sign, double past, bool sure,
                                         int& entered)
{
    const QDateTime first = t.addSecs(-3600);
    int z = 0;
    double left = 0.0;
    sure = signAt(first, z, left) && sure;
    entered = z;
    if (z != sign) {
        return first;
    }
    if (sure) {
        const double share = left / std::max(1e-9, left + past);
        int m = std::clamp(int(std::ceil(share * 60.0)), 1, 60);
        for (int tries = 0; tries < 60 && sure; ++tries) {
            const QDateTime candidate = first.addSecs(60 * qint64(m));
            sure = signAt(candidate, z, left);
            if (z == sign) {
                ++m; // still the old sign: later
                if (m > 60) {
                    break;
                }
                continue;
            }
            entered = z;
            if (m == 1) {
                return candidate;
            }
            int before = 0;
            sure = signAt(first.addSecs(60 * qint64(m - 1)), before, left) && sure;
            if (before == sign && sure) {
                return candidate;
            }
            --m; // the minute before has the new sign already: earlier
        }
    }
    for (QDateTime u = first.addSecs(60); u <= t; u = u.addSecs(60)) {
        entered = zodiac(u);
        if (entered != sign) {
            return u;
        }
    }
    return QDateTime();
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

bool Calculation::bodyLongitude(int body, double jd, double& longitude)
{
    Position p;
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool ok = computePosition(body, jd, m_observer, p);
    longitude = p.longitude();
    return ok;
}

// The backward search visits only the minutes on which an aspect can be exact. No Moon-body
// separation changes faster than SeparationBound per minute: the topocentric Moon moves up to
// about 0.015 deg/min at the equator (0.0105 geocentric plus the diurnal parallax swing), and
// the fastest planet, Mercury, adds at most 0.0016. A separation that misses every aspect by
// more than the orb plus k bounds cannot reach one within k minutes, so those minutes are
// skipped. Aspect windows are only a minute or two wide, so there is no bisection: every
// candidate minute is formed on the same grid as the literal scan.
//
// The Moon is computed at every visited minute; another body only when it may have moved
// more than Stale degrees since it was last computed (the slow planets seldom), its possible
// drift widening the orb meanwhile. Wherever the widened test cannot rule an aspect out, all
// bodies are computed at that minute and tested exactly as the literal scan tests them.
VoidOfCourse Calculation::voidOfCourse(const QDateTime& change)
{
    constexpr double SeparationBound = 0.02; // degrees per minute, with a safety margin
    constexpr double Stale = 0.05;           // degrees
    // Degrees per minute that no body exceeds: twice its largest geocentric speed (the
    // topocentric swing of the planets is below a thousandth of that).
    constexpr double Speed[Bodies] = {0.0015, 0.0,    0.0031, 0.0018, 0.0012,
                                      0.00035, 0.0002, 0.0001, 0.00006, 0.00006};
    if (!change.isValid()) {
        return VoidOfCourse();
    }
    const QDateTime end = exactLocalTime(change);
    double known[Bodies] = {};
    qint64 knownAt[Bodies] = {};
    bool have[Bodies] = {};
    QVector<double> others(Bodies - 1);
    QDateTime t = end.addSecs(-60);
    for (;;) {
        if (m_stopping.load() || !isSupportedDate(t.date())) {
            return VoidOfCourse();
        }
        const double jd = julianDayFromLocalTime(t);
        const qint64 minute = t.toMSecsSinceEpoch() / 60000;
        double drift[Bodies] = {};
        double moon = 0.0;
        bool failed = !bodyLongitude(Planet::MOON, jd, moon);
        const auto refresh = [&](int body) {
            failed |= !bodyLongitude(body, jd, known[body]);
            knownAt[body] = minute;
            have[body] = true;
            drift[body] = 0.0;
        };
        const auto widenedGap = [&] {
            double gap = 360.0;
            for (int body = 0; body < Bodies; ++body) {
                if (body == Planet::MOON) {
                    continue;
                }
                const double d = separation(moon, known[body]);
                for (double a : AspectAngles) {
                    gap = std::min(gap, std::fabs(d - a) - Orb - drift[body]);
                }
            }
            return gap;
        };
        for (int body = 0; body < Bodies; ++body) {
            if (body == Planet::MOON) {
                continue;
            }
            drift[body] = Speed[body] * double(std::llabs(minute - knownAt[body]));
            if (!have[body] || drift[body] > Stale) {
                refresh(body);
            }
        }
        double gap = widenedGap();
        if (gap <= 0.0 || failed) {
            for (int body = 0; body < Bodies; ++body) {
                if (body != Planet::MOON && drift[body] > 0.0) {
                    refresh(body);
                }
            }
            for (int body = 0, k = 0; body < Bodies; ++body) {
                if (body != Planet::MOON) {
                    others[k++] = known[body];
                }
            }
            if (isAspect(moon, others)) {
                break;
            }
            gap = widenedGap();
        }
        // After a failed call the numbers prove nothing: one minute at a time.
        const int skip = failed ? 1 : std::max(1, int(std::floor(gap / SeparationBound)));
        if (failed) {
            std::fill(std::begin(have), std::end(have), false);
        }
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
