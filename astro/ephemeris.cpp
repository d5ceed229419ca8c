// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/ephemeris.h"

#include "astro/primitives.h"

namespace astro {

Ephemeris::Ephemeris(QObject* parent) : QObject(parent) {}

// A negative sign means the record has no void period. Otherwise the record's instant counts when
// it lies within the period, both ends included.
bool Ephemeris::isVoC() const
{
    if (m_voidZodiac < 0) {
        return false;
    }
    if (m_time < m_voidStart) {
        return false;
    }
    return !(m_voidEnd < m_time);
}

int Ephemeris::zodiac() const
{
    return isValid() ? astro::zodiac(m_longitude, m_ayanamsa) : -1;
}

double Ephemeris::zodiacDegrees() const
{
    return isValid() ? astro::zodiacDegrees(m_longitude, m_ayanamsa) : qQNaN();
}

int Ephemeris::lunarDay() const
{
    return isValid() ? astro::lunarDay(m_phase, m_prevNewMoon, m_nextNewMoon) : 0;
}

int Ephemeris::phaseIndex() const
{
    return isValid() ? astro::phaseIndex(m_phase) : -1;
}

QString Ephemeris::phaseName() const
{
    return astro::phaseName(phaseIndex());
}

double Ephemeris::zenithBrightLimbAngle() const
{
    return astro::zenithAngle(m_brightLimbAngle, m_parallacticAngle);
}

// Seconds and milliseconds are taken off the instant itself rather than set in the local fields,
// so 01:30:45.250 in a repeated hour becomes 01:30:00 with the same offset.
QDateTime Ephemeris::toMinute(const QDateTime& time)
{
    if (!time.isValid()) {
        return QDateTime();
    }
    const QDateTime local = exactLocalTime(time);
    const QTime clock = local.time();
    return local.addMSecs(-(qint64(clock.second()) * 1000 + clock.msec()));
}

// Only the milliseconds are removed, in the same way as in toMinute.
QDateTime Ephemeris::toSecond(const QDateTime& time)
{
    if (!time.isValid()) {
        return QDateTime();
    }
    const QDateTime local = exactLocalTime(time);
    return local.addMSecs(-local.time().msec());
}

} // namespace astro
