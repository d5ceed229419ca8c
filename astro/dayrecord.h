// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDateTime>

namespace astro {

class Calculation;
class Ephemeris;

// The Moon at one instant of a civil day, as the month grid, the search and the export show
// it: the instant, its new-moon bracket, longitude, phase and ayanamsa. Plain values, so a
// worker can compute them and the GUI thread write them into its own records.
struct DayValues
{
    QDateTime time; // null: no record (no such instant, or past the ephemeris's range)
    QDateTime prevNewMoon;
    QDateTime nextNewMoon;
    double longitude = 0.0;
    double phase = -1.0;
    double ayanamsa = -1.0;

    bool isValid() const { return time.isValid(); }
    // Writes these fields of record (its void period and other fields are not touched).
    void writeTo(Ephemeris& record) const;
};

// Fills day records for instants that move forward, keeping the new-moon bracket between
// them: a new search only when an instant passes the bracket's next new moon.
class DayRecorder
{
public:
    // The first bracket is searched around bracketFrom.
    DayRecorder(Calculation& calculation, const QDateTime& bracketFrom);

    DayValues at(const QDateTime& t);

private:
    Calculation& m_calculation;
    QDateTime m_prev;
    QDateTime m_next;
};

} // namespace astro
