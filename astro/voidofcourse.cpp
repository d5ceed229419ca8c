// SPDX-License-Identifier: AGPL-3.0-or-later
// Void of course: the Moon's sign changes in a window, and the last exact major aspect to
// another body before each change.
#include "astro/calculation.h"

#include "astro/primitives.h"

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

void Calculation::voidOfCourseEnds(const QDateTime& from, const QDateTime& to,
                                   QVector<QDateTime>& ends, const std::atomic<bool>& cancel)
{
    if (!from.isValid() || !to.isValid()) {
        return;
    }
    int sign = zodiac(from);
    for (QDateTime t = from;; t = t.addSecs(3600)) {
        if (cancel.load() || m_stopping.load() || to < t) {
            return;
        }
        if (zodiac(t) == sign) {
            continue;
        }
        // The hour holds a change: place it on the first whole minute of the new sign.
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

VoidOfCourse Calculation::voidOfCourse(const QDateTime& end)
{
    return voidOfCourseByMinutes(end);
}

VoidOfCourse Calculation::voidOfCourseByMinutes(const QDateTime& end)
{
    if (!end.isValid()) {
        return VoidOfCourse();
    }
    QVector<double> others(Bodies - 1);
    QDateTime t = end.addSecs(-60);
    for (;; t = t.addSecs(-60)) {
        if (m_stopping.load()) {
            return VoidOfCourse();
        }
        const double jd = julianDayFromLocalTime(t);
        double moon = 0.0;
        for (int body = 0, k = 0; body < Bodies; ++body) {
            Position p;
            {
                QMutexLocker lock(&m_mutex);
                computePosition(body, jd, m_observer, p);
            }
            if (body == Planet::MOON) {
                moon = p.longitude();
            } else {
                others[k++] = p.longitude();
            }
        }
        if (isAspect(moon, others)) {
            break;
        }
    }
    return VoidOfCourse(t, end, zodiac(t));
}

} // namespace astro
