// SPDX-License-Identifier: AGPL-3.0-or-later
// The lunar phase time search: one uniform-motion estimate picks the occurrence, then secant
// steps on the phase difference find its instant to a few milliseconds, so the same event
// comes out the same whatever instant the search started from.
#include "astro/calculation.h"

#include "astro/primitives.h"

#include <algorithm>
#include <cmath>

namespace astro {

namespace {

constexpr double SynodicMonth = 29.530587981;
constexpr int IterationLimit = 30;
// The true instant lies within a day of the uniform estimate; five keeps any step in reach.
constexpr double Reach = 5.0;
constexpr double Tolerance = 1e-8; // days, under a millisecond

} // namespace

double Calculation::lunarPhaseTime(double jd, double target, unsigned int steps, bool backward)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const long body = m_bodyIndex;
    const Position observer = m_observer;

    if (target >= 1.0) {
        target -= std::trunc(target);
    }

    const double p0 = phaseUnlocked(body, jd, observer);
    const double e = (jd - p0 * SynodicMonth) + target * SynodicMonth;
    double t = e;
    if (p0 < target) {
        t = backward ? e - SynodicMonth : e;
    } else if (p0 > target) {
        t = backward ? e : e + SynodicMonth;
    }
    if (steps == 0) {
        return t;
    }

    // The phase difference folded to -0.5..0.5: smooth across new moon, zero at the event.
    const auto offset = [&](double x) {
        const double d = phaseUnlocked(body, x, observer) - target;
        return d - std::round(d);
    };
    const double estimate = t;
    double t0 = t;
    double f0 = offset(t0);
    double t1 = t0 - f0 * SynodicMonth;
    for (int i = 0; i < IterationLimit; ++i) {
        const double f1 = offset(t1);
        if (f1 == 0.0) {
            break;
        }
        double slope = (f1 - f0) / (t1 - t0);
        // The phase always grows; anything else is a failed library call: assume mean motion.
        if (!(slope > 0.0) || !std::isfinite(slope)) {
            slope = 1.0 / SynodicMonth;
        }
        const double next = std::clamp(t1 - f1 / slope, estimate - Reach, estimate + Reach);
        t0 = t1;
        f0 = f1;
        t1 = next;
        if (std::fabs(t1 - t0) < Tolerance) {
            break;
        }
    }
    return t1;
}

double Calculation::previousLunarPhaseTime(double jd, double target, unsigned int steps)
{
    return lunarPhaseTime(jd, target, steps, true);
}

double Calculation::nextLunarPhaseTime(double jd, double target, unsigned int steps)
{
    return lunarPhaseTime(jd, target, steps, false);
}

QDateTime Calculation::previousLunarPhaseTime(const QDateTime& time, double target,
                                              unsigned int steps)
{
    return localTimeFromJulianDayToSecond(
        lunarPhaseTime(julianDayFromLocalTime(time), target, steps, true));
}

QDateTime Calculation::nextLunarPhaseTime(const QDateTime& time, double target, unsigned int steps)
{
    return localTimeFromJulianDayToSecond(
        lunarPhaseTime(julianDayFromLocalTime(time), target, steps, false));
}

} // namespace astro
