// SPDX-License-Identifier: AGPL-3.0-or-later
// Costs of the astronomical engine, with the number of library calls each operation makes.
#include "astro/calculation.h"
#include "astro/ephemeris.h"
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "bench/swecount.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <vector>

using namespace astro;

namespace {

// The coordinates pass through float first, so the observer is the float-rounded value of each
// literal, not the exact decimal; the order is longitude, latitude, height.
const Position Berlin(double(13.405f), double(52.52f), 0.0);
constexpr double Jd = 2461387.3; // December 2026

// Reports library calls per iteration next to the time.
class CallCounter
{
public:
    // Counts start from construction, so each benchmark builds its counter after its setup; for
    // example, the preliminary sign scan in BM_VoidOfCourse is not counted.
    explicit CallCounter(benchmark::State& state) : m_state(state) { resetSweCounts(); }
    ~CallCounter()
    {
        // Runs when the benchmark function returns, after the timed loop, and divides each total
        // by the iteration count to give calls per operation.
        const SweCounts c = sweCounts();
        const double n = double(m_state.iterations());
        m_state.counters["swe_calls"] = double(c.total()) / n;
        m_state.counters["calc_ut"] = double(c.calc) / n;
        m_state.counters["rise_trans"] = double(c.riseTrans) / n;
    }

private:
    benchmark::State& m_state;
};

void BM_MoonPosition(benchmark::State& state)
{
    // Argument 1 forces the built-in ephemeris and 0 does not; the reset at the end comes before
    // the counter's destructor and does not touch the counts.
    setBuiltInEphemerisOverride(state.range(0) != 0);
    CallCounter counter(state);
    double jd = Jd;
    for (auto _ : state) {
        Position p;
        computePosition(Planet::MOON, jd, Berlin, p);
        benchmark::DoNotOptimize(p);
        // Each iteration moves 0.001 day (86.4 s) ahead, so no two calls ask for the same instant.
        jd += 0.001;
    }
    resetBuiltInEphemerisOverride();
}
BENCHMARK(BM_MoonPosition)->ArgName("builtin")->Arg(0)->Arg(1);

void BM_SunPosition(benchmark::State& state)
{
    CallCounter counter(state);
    double jd = Jd;
    for (auto _ : state) {
        Position p;
        computePosition(Planet::SUN, jd, Berlin, p);
        benchmark::DoNotOptimize(p);
        jd += 0.001;
    }
}
BENCHMARK(BM_SunPosition);

void BM_MoonRising(benchmark::State& state)
{
    CallCounter counter(state);
    double jd = Jd;
    for (auto _ : state) {
        double result = 0.0;
        computeRising(Planet::MOON, jd, Berlin, result);
        benchmark::DoNotOptimize(result);
        // Steps of 0.37 day (about 8.9 hours) make each search start at a different time of day.
        jd += 0.37;
    }
}
BENCHMARK(BM_MoonRising);

void BM_Phase(benchmark::State& state)
{
    Calculation calculation;
    calculation.setObserver(Berlin);
    CallCounter counter(state);
    double jd = Jd;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculation.phase(jd));
        jd += 0.001;
    }
}
BENCHMARK(BM_Phase);

void BM_LunarPhaseTime(benchmark::State& state)
{
    Calculation calculation;
    calculation.setObserver(Berlin);
    // The range argument is passed straight through as the step count, so the two runs compare
    // 1440 against 86400.
    const auto steps = unsigned(state.range(0));
    CallCounter counter(state);
    double jd = Jd;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculation.lunarPhaseTime(jd, 0.0, steps, true));
        jd += 1.3;
    }
}
BENCHMARK(BM_LunarPhaseTime)->ArgName("steps")->Arg(1440)->Arg(86400)->Unit(benchmark::kMicrosecond);

void BM_VoidOfCourse(benchmark::State& state)
{
    Calculation calculation;
    calculation.setObserver(Berlin);
    // A typical sign change: the first one in December 2026.
    QVector<QDateTime> ends;
    const std::atomic<bool> cancel{false};
    calculation.voidOfCourseEnds(QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 4), QTime(0, 0)), ends, cancel);
    // If the scan found no change, value(0) yields an invalid QDateTime, and voidOfCourse then
    // returns an empty result at once.
    const QDateTime end = ends.value(0);
    CallCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculation.voidOfCourse(end));
    }
    const VoidOfCourse v = calculation.voidOfCourse(end);
    // The label shows how many minutes the period reaches back from the sign change, for the
    // computation just timed.
    state.SetLabel(QStringLiteral("%1 min back").arg(v.start().secsTo(end) / 60).toStdString());
}
BENCHMARK(BM_VoidOfCourse)->Unit(benchmark::kMillisecond);

void BM_SignChanges(benchmark::State& state)
{
    Calculation calculation;
    calculation.setObserver(Berlin);
    const QDateTime from(QDate(2026, 12, 12), QTime(0, 0));
    CallCounter counter(state);
    for (auto _ : state) {
        QVector<QDateTime> ends;
        const std::atomic<bool> cancel{false};
        // The cancel flag is never set, so each run scans the whole two days, with a fresh result
        // vector each time.
        calculation.voidOfCourseEnds(from, from.addDays(2), ends, cancel);
        benchmark::DoNotOptimize(ends);
    }
}
BENCHMARK(BM_SignChanges)->Unit(benchmark::kMillisecond);

// A local time to a Julian day and back, as every computation converts its instants: hourly
// times of March (across the change to summer time) in a year Qt converts itself (2030) and
// in one after its range (2041). Run with TZ unset too: the C library then looks at the
// system zone's file on every conversion it is asked for.
void BM_LocalTimeRoundTrip(benchmark::State& state)
{
    const int year = int(state.range(0));
    std::vector<QDateTime> times;
    // Produces 31 × 24 = 744 instants: hour / 24 selects day 1 to 31, and each one falls 17
    // minutes past the hour.
    for (int hour = 0; hour < 31 * 24; ++hour) {
        times.emplace_back(QDate(year, 3, 1 + hour / 24), QTime(hour % 24, 17));
    }
    size_t i = 0;
    for (auto _ : state) {
        const double jd = julianDayFromLocalTime(times[i]);
        benchmark::DoNotOptimize(localTimeFromJulianDay(jd));
        // Cycles through all 744 instants in turn, so every timing mixes times before and after
        // the change to summer time.
        i = (i + 1) % times.size();
    }
}
BENCHMARK(BM_LocalTimeRoundTrip)->ArgName("year")->Arg(2030)->Arg(2041);

void BM_FullEphemeris(benchmark::State& state)
{
    Calculation calculation;
    calculation.setObserver(Berlin);
    QEventLoop loop;
    // The result arrives through a signal; the benchmark deletes the Ephemeris it receives and
    // ends the loop, so each iteration waits for exactly one result.
    QObject::connect(&calculation, &Calculation::ephemerisCalculated, &loop, [&](Ephemeris* e) {
        delete e;
        loop.quit();
    });
    int hour = 0;
    CallCounter counter(state);
    for (auto _ : state) {
        calculation.fullEphemeris(QDateTime(QDate(2026, 12, 12), QTime(hour, 0)));
        loop.exec();
        // Because 5 and 24 share no factor, adding 5 hours modulo 24 visits every hour of the day
        // before repeating.
        hour = (hour + 5) % 24;
    }
}
// Timed by wall clock, since the main thread mostly waits in the event loop and its CPU time would
// miss the work.
BENCHMARK(BM_FullEphemeris)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any benchmark, since BM_FullEphemeris runs an event
    // loop.
    QCoreApplication app(argc, argv);
    init();
    registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
