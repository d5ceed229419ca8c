// SPDX-License-Identifier: AGPL-3.0-or-later
#include "export/moonevents.h"

#include "astro/calculation.h"
#include "astro/dayrecord.h"
#include "astro/ephemeris.h"
#include "astro/primitives.h"

#include <algorithm>

namespace ical {

namespace {

constexpr qint64 Day = 86400;
// A void-of-course period never outlasts the Moon's stay in one sign (under three days).
constexpr int LongestVoidDays = 3;
constexpr int MaxYears = 10;
// The library's built-in theory ends early in 3003 and then fails on every call; the searches
// reach a few weeks past the range's end, so the last exportable day stays well before that.
const QDate FirstDay(1, 1, 1);
const QDate LastDay(2999, 12, 31);

const char* const ZodiacNames[] = {"Aries",       "Taurus",    "Gemini",   "Cancer",
                                   "Leo",         "Virgo",     "Libra",    "Scorpio",
                                   "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

void addPhases(astro::Calculation& calculation, const QDateTime& rangeStart,
               const QDateTime& rangeEnd, const std::atomic<bool>& cancel,
               QVector<MoonEvent>& events)
{
    struct Phase
    {
        MoonEvent::Type type;
        double target;
    };
    const Phase phases[] = {{MoonEvent::NewMoon, 0.0},
                            {MoonEvent::FirstQuarter, 0.25},
                            {MoonEvent::FullMoon, 0.5},
                            {MoonEvent::ThirdQuarter, 0.75}};
    const QDateTime last = rangeEnd.addSecs(Day);
    for (const Phase& phase : phases) {
        QDateTime cursor = rangeStart.addSecs(-Day);
        while (!cancel.load() && !calculation.isStopping()) {
            // The search finds the event's instant whatever it starts from, so the minute does
            // not depend on where the range begins.
            const QDateTime found = calculation.nextLunarPhaseTime(cursor, phase.target, 86400);
            if (!found.isValid() || last < found) {
                break;
            }
            const QDateTime exact = astro::Ephemeris::toMinute(found);
            if (exact.isValid() && !(exact < rangeStart) && exact < rangeEnd) {
                MoonEvent event;
                event.type = phase.type;
                event.start = exact;
                event.zodiac = calculation.zodiac(exact);
                events.append(event);
            }
            // The same phase comes back a month later; a week on always passes this one.
            cursor = std::max(cursor, found).addSecs(7 * Day);
        }
    }
}

void addSignChanges(astro::Calculation& calculation, const QDateTime& rangeStart,
                    const QDateTime& rangeEnd, EventKinds kinds, const std::atomic<bool>& cancel,
                    QVector<MoonEvent>& events)
{
    // Scanned from the range's first instant, like the month grid from its first day, so
    // both place a change on the same minute.
    QVector<QDateTime> ends;
    const QDateTime scanEnd =
        kinds.testFlag(EventKind::Void) ? rangeEnd.addSecs(LongestVoidDays * Day) : rangeEnd;
    calculation.voidOfCourseEnds(rangeStart, scanEnd, ends, cancel);
    for (const QDateTime& end : qAsConst(ends)) {
        if (cancel.load() || calculation.isStopping()) {
            return;
        }
        const int entered = calculation.zodiac(end);
        if (kinds.testFlag(EventKind::Ingress) && end < rangeEnd) {
            MoonEvent event;
            event.type = MoonEvent::Ingress;
            event.start = end;
            event.zodiac = entered;
            events.append(event);
        }
        if (!kinds.testFlag(EventKind::Void)) {
            continue;
        }
        const astro::VoidOfCourse period = calculation.voidOfCourse(end);
        if (period.zodiac() < 0) {
            continue; // stopped
        }
        if (!(period.start() < rangeEnd)) {
            break; // this and every later period begin after the range
        }
        MoonEvent event;
        event.type = MoonEvent::VoidOfCourse;
        event.start = astro::Ephemeris::toMinute(period.start());
        event.end = astro::Ephemeris::toMinute(period.end());
        event.zodiac = period.zodiac();
        event.secondZodiac = entered;
        events.append(event);
    }
}

// The two records of each day exactly as the month grid fills them.
void addDays(astro::Calculation& calculation, const QDate& from, const QDate& to,
             const std::atomic<bool>& cancel, QVector<MoonEvent>& events)
{
    const QDateTime t0 = astro::firstInstantFrom(from);
    if (!t0.isValid()) {
        return;
    }
    astro::DayRecorder recorder(calculation, t0);
    astro::Ephemeris first;
    astro::Ephemeris second;
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        if (cancel.load() || calculation.isStopping()) {
            return;
        }
        const QDateTime a = day.startOfDay();
        const QDateTime b = astro::lastMinuteOf(day);
        if (!a.isValid() || !b.isValid()) {
            continue; // a day the zone skipped whole
        }
        recorder.at(a).writeTo(first);
        recorder.at(b).writeTo(second);
        MoonEvent event;
        event.type = MoonEvent::Day;
        event.start = a;
        event.day = day;
        event.zodiac = first.zodiac();
        event.secondZodiac = second.zodiac();
        event.lunarDay = first.lunarDay();
        event.secondLunarDay = second.lunarDay();
        events.append(event);
    }
}

} // namespace

bool parseKinds(const QString& text, EventKinds& kinds)
{
    kinds = {};
    const QStringList names = text.split(QLatin1Char(','));
    for (const QString& raw : names) {
        const QString name = raw.trimmed().toLower();
        if (name == QLatin1String("phases")) {
            kinds |= EventKind::Phases;
        } else if (name == QLatin1String("void")) {
            kinds |= EventKind::Void;
        } else if (name == QLatin1String("ingress")) {
            kinds |= EventKind::Ingress;
        } else if (name == QLatin1String("days")) {
            kinds |= EventKind::Days;
        } else {
            return false;
        }
    }
    return true;
}

QString rangeProblem(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid()) {
        return QStringLiteral("The range needs two valid dates.");
    }
    if (to < from) {
        return QStringLiteral("The range ends (%1) before it begins (%2).")
            .arg(to.toString(Qt::ISODate), from.toString(Qt::ISODate));
    }
    if (from < FirstDay || LastDay < to) {
        return QStringLiteral("Moon events can be exported for the years %1 to %2 only.")
            .arg(FirstDay.year())
            .arg(LastDay.year());
    }
    // Ten years to the day, both ends included: 2027-01-01 to 2036-12-31 is the longest.
    if (!(to < from.addYears(MaxYears))) {
        return QStringLiteral("The range %1 to %2 is longer than %3 years; export it in parts.")
            .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
            .arg(MaxYears);
    }
    return QString();
}

QString zodiacName(int zodiac)
{
    return zodiac >= 0 && zodiac < 12 ? QString::fromLatin1(ZodiacNames[zodiac]) : QString();
}

QString zodiacGlyph(int zodiac)
{
    return zodiac >= 0 && zodiac < 12 ? QString(QChar(0x2648 + zodiac)) : QString();
}

QVector<MoonEvent> collectMoonEvents(astro::Calculation& calculation, const QDate& from,
                                     const QDate& to, EventKinds kinds,
                                     const std::atomic<bool>& cancel)
{
    QVector<MoonEvent> events;
    const QDateTime rangeStart = astro::firstInstantFrom(from);
    const QDateTime rangeEnd = astro::firstInstantFrom(to.addDays(1));
    if (!rangeStart.isValid() || !rangeEnd.isValid() || !(rangeStart < rangeEnd)) {
        return events;
    }
    if (kinds.testFlag(EventKind::Days)) {
        addDays(calculation, from, to, cancel, events);
    }
    if (kinds.testFlag(EventKind::Phases)) {
        addPhases(calculation, rangeStart, rangeEnd, cancel, events);
    }
    if (kinds & (EventKind::Void | EventKind::Ingress)) {
        addSignChanges(calculation, rangeStart, rangeEnd, kinds, cancel, events);
    }
    std::stable_sort(events.begin(), events.end(), [](const MoonEvent& a, const MoonEvent& b) {
        return a.start < b.start || (a.start == b.start && a.type < b.type);
    });
    return events;
}

} // namespace ical
