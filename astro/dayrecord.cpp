// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/dayrecord.h"

#include "astro/calculation.h"
#include "astro/ephemeris.h"
#include "astro/primitives.h"

namespace astro {

namespace {

constexpr unsigned int Steps = 1440;

} // namespace

// Copies only the instant, new-moon bracket, longitude, phase and ayanamsa, so a void period
// already written to the record survives the call.
void DayValues::writeTo(Ephemeris& record) const
{
    record.setTime(time);
    record.setPrevNewMoon(prevNewMoon);
    record.setNextNewMoon(nextNewMoon);
    record.setLongitude(longitude);
    record.setPhase(phase);
    record.setAyanamsa(ayanamsa);
}

DayRecorder::DayRecorder(Calculation& calculation, const QDateTime& bracketFrom)
    : m_calculation(calculation)
{
    // With an invalid or unsupported start the bracket stays null, and the first call to at()
    // searches it from its own instant instead.
    if (bracketFrom.isValid() && isSupportedDate(bracketFrom.date())) {
        m_prev = calculation.previousLunarPhaseTime(bracketFrom, 0.0, Steps);
        m_next = calculation.nextLunarPhaseTime(bracketFrom, 0.0, Steps);
    }
}

DayValues DayRecorder::at(const QDateTime& t)
{
    DayValues values;
    // Nothing is searched for an unusable instant; the result has a null time, so isValid() is
    // false and the bracket stays as it was.
    if (!t.isValid() || !isSupportedDate(t.date())) {
        return values;
    }
    // A search happens only once t reaches the bracket's next new moon. With no bracket yet, the
    // previous new moon is found from t first. Otherwise the old next one becomes prev: with a
    // bracket of Jan 11 to Feb 9 and t on Feb 10, prev becomes Feb 9 and next is searched from Feb
    // 10.
    if (!m_next.isValid() || !(t < m_next)) {
        if (!m_next.isValid()) {
            m_next = m_calculation.previousLunarPhaseTime(t, 0.0, Steps);
        }
        m_prev = m_next;
        m_next = m_calculation.nextLunarPhaseTime(t, 0.0, Steps);
    }
    values.time = t;
    values.prevNewMoon = m_prev;
    values.nextNewMoon = m_next;
    values.longitude = m_calculation.position(t).longitude();
    values.phase = m_calculation.phase(t);
    values.ayanamsa = m_calculation.ayanamsa(t);
    return values;
}

} // namespace astro
