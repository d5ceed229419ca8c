// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/ephemeris.h"

#include "astro/primitives.h"

namespace astro {

Ephemeris::Ephemeris(QObject* parent) : QObject(parent) {}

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
    return astro::zodiac(m_longitude, m_ayanamsa);
}

double Ephemeris::zodiacDegrees() const
{
    return astro::zodiacDegrees(m_longitude, m_ayanamsa);
}

int Ephemeris::lunarDay() const
{
    return astro::lunarDay(m_phase, m_prevNewMoon, m_nextNewMoon);
}

QDateTime Ephemeris::toMinute(const QDateTime& time)
{
    if (!time.isValid()) {
        return QDateTime();
    }
    const QDateTime local = exactLocalTime(time);
    const QTime clock = local.time();
    return local.addMSecs(-(qint64(clock.second()) * 1000 + clock.msec()));
}

} // namespace astro
