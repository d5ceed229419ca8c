// SPDX-License-Identifier: AGPL-3.0-or-later
// The lunar phase time search: one uniform-motion estimate, then a fixed-shape local search
// whose step halves until it is below the caller's resolution.
#include "astro/calculation.h"

#include "astro/primitives.h"

#include <cmath>
#include <limits>

namespace astro {

namespace {

constexpr double SynodicMonth = 29.530587981;
constexpr double FirstStep = 5.0;
constexpr int IterationLimit = 100;
constexpr double StepFactor = 0.5;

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

    const double minStep =
        steps == 0 ? std::numeric_limits<double>::infinity() : 1.0 / double(steps);
    double delta = FirstStep;
    for (int i = 0; i < IterationLimit && delta > minStep; ++i) {
        const double pc = phaseUnlocked(body, t, observer);
        delta *= StepFactor;
        const double pm = phaseUnlocked(body, t - delta, observer);
        const double pp = phaseUnlocked(body, t + delta, observer);
        // Plain distances, no wrap: near new moon the search approaches from the side
        // where the phase has just restarted at 0.
        const double dc = std::fabs(pc - target);
        const double dm = std::fabs(pm - target);
        const double dp = std::fabs(pp - target);
        const double m = std::min(std::min(dm, dp), dc);
        const double moved = (m == dm) ? t - delta : t;
        t = (m == dp) ? moved + delta : moved;
    }
    return t;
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
    return localTimeFromJulianDay(lunarPhaseTime(julianDayFromLocalTime(time), target, steps, true));
}

QDateTime Calculation::nextLunarPhaseTime(const QDateTime& time, double target, unsigned int steps)
{
    return localTimeFromJulianDay(
        lunarPhaseTime(julianDayFromLocalTime(time), target, steps, false));
}

} // namespace astro
