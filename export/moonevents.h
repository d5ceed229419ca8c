// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QVector>

#include <atomic>

namespace astro {
class Calculation;
}

namespace ical {

enum class EventKind
{
    Phases = 0x1,  // new moon, first quarter, full moon, third quarter
    Void = 0x2,    // void-of-course periods
    Ingress = 0x4, // the Moon entering a sign
    Days = 0x8,    // one all-day event per civil day: lunar days and signs
};
Q_DECLARE_FLAGS(EventKinds, EventKind)

constexpr int AllKinds = 0xF;
constexpr int DefaultKinds = 0x7; // everything but the daily events

// "phases,void,ingress,days" (any subset, any order); false on an unknown or empty name.
bool parseKinds(const QString& text, EventKinds& kinds);

// One calendar event, in the engine's instants (local date-times, whole minutes).
struct MoonEvent
{
    enum Type
    {
        NewMoon,
        FirstQuarter,
        FullMoon,
        ThirdQuarter,
        VoidOfCourse,
        Ingress,
        Day
    };
    Type type = NewMoon;
    QDateTime start;
    QDateTime end;   // void of course only
    QDate day;       // daily events only
    int zodiac = -1; // the sign at a phase, the sign entered (void, ingress), first sign (day)
    int secondZodiac = -1;  // day: the sign at 23:59
    int lunarDay = 0;       // day: at 00:00
    int secondLunarDay = 0; // day: at 23:59
};

// Why the range cannot be exported (empty when it can): from after to, or over ten years.
QString rangeProblem(const QDate& from, const QDate& to);

QString zodiacName(int zodiac);
QString zodiacGlyph(int zodiac);

// The events of the civil days from..to (both included) in the process's time zone, sorted
// by their start. Instants inside the range are kept; a void-of-course period is kept when
// it overlaps the range. Returns early, with what it has, when cancel is raised.
// A phase's minute does not depend on where the range begins: two overlapping exports give
// the same instants.
QVector<MoonEvent> collectMoonEvents(astro::Calculation& calculation, const QDate& from,
                                     const QDate& to, EventKinds kinds,
                                     const std::atomic<bool>& cancel);

} // namespace ical

Q_DECLARE_OPERATORS_FOR_FLAGS(ical::EventKinds)
