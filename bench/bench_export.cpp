// SPDX-License-Identifier: AGPL-3.0-or-later
// The calendar export of a whole year, as the CLI and the window run it: events computed,
// written as iCalendar text. Each line is the median of five rounds after a warm-up, with
// the library calls of one round.
// Usage: bench_export [year]   (TZ decides the civil days; Berlin's coordinates)
#include "astro/calculation.h"
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "bench/swecount.h"
#include "export/calendarfile.h"
#include "export/moonevents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// One round's measurements: the time of collecting and writing, the number of events, the size of
// the written text and the library calls made between the two snapshots.
struct Result
{
    double ms = 0.0;
    int events = 0;
    int bytes = 0;
    long calls = 0;
};

// Runs one warm-up round and five timed rounds with the same calculation and kinds, and returns
// the round with the median time.
Result run(astro::Calculation& calculation, const QDate& from, const QDate& to,
           ical::EventKinds kinds)
{
    const ical::Place place{QStringLiteral("Berlin, Germany"), 52.524368, 13.41053};
    // The flag stays false, so each collection runs over the whole range.
    const std::atomic<bool> notCancelled{false};
    const auto once = [&](Result& r) {
        // The call count is the difference of two totals, so it covers both collecting and
        // writing.
        const SweCounts before = sweCounts();
        QElapsedTimer timer;
        timer.start();
        const QVector<ical::MoonEvent> events =
            ical::collectMoonEvents(calculation, from, to, kinds, notCancelled);
        const QByteArray data = ical::writeCalendar(events, place, QDateTime::currentDateTimeUtc());
        // Nanoseconds to milliseconds: 12,345,678 ns gives 12.345678 ms.
        r.ms = double(timer.nsecsElapsed()) / 1e6;
        r.events = events.size();
        r.bytes = data.size();
        r.calls = sweCounts().total() - before.total();
    };
    Result warm;
    // The warm-up round is measured but its result is thrown away.
    once(warm);
    std::vector<Result> rounds(5);
    for (Result& r : rounds) {
        once(r);
    }
    std::sort(rounds.begin(), rounds.end(),
              [](const Result& a, const Result& b) { return a.ms < b.ms; });
    // After sorting five rounds by time, index 5 / 2 = 2 is the middle one.
    return rounds[rounds.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    astro::init();
    astro::registerMetaTypes();
    // With no argument the year is 2027.
    const int year = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2027;
    const QDate from(year, 1, 1);
    const QDate to(year, 12, 31);

    astro::Calculation calculation;
    calculation.setBody(QStringLiteral("moon"));
    // Longitude first, then latitude, the same coordinates as the place written into the calendar.
    calculation.setObserverVector(QVector3D(13.41053f, 52.524368f, 0.0f));

    struct Case
    {
        const char* name;
        int kinds;
    };
    const Case cases[] = {{"all kinds", ical::AllKinds},
                          {"phases", int(ical::EventKind::Phases)},
                          {"void", int(ical::EventKind::Void)},
                          {"ingress", int(ical::EventKind::Ingress)},
                          {"days", int(ical::EventKind::Days)}};
    QTextStream out(stdout);
    out << "export of " << from.toString(Qt::ISODate) << " .. " << to.toString(Qt::ISODate)
        << ", TZ=" << qEnvironmentVariable("TZ") << " (median of 5 after a warm-up)\n";
    for (const Case& c : cases) {
        const Result r = run(calculation, from, to, ical::EventKinds(c.kinds));
        // A width of -10 pads the name on the right to 10 columns, and r.ms takes 9 columns with
        // one decimal.
        out << QStringLiteral("%1 %2 ms  %3 events  %4 bytes  %5 library calls\n")
                   .arg(QString::fromLatin1(c.name), -10)
                   .arg(r.ms, 9, 'f', 1)
                   .arg(r.events, 5)
                   .arg(r.bytes, 7)
                   .arg(r.calls, 8);
        // Flushing after each case prints its line before the next case starts.
        out.flush();
    }
    return 0;
}
