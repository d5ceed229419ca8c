// SPDX-License-Identifier: AGPL-3.0-or-later
// Costs of the location database on the shipped files: reading it at start-up, and each kind
// of search, both as the bare scan and as the whole trip through the pool and back.
#include "geo/database.h"
#include "geo/object.h"
#include "global/object.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

const QString ResourceFolder = QStringLiteral(QUILLARET_RES_DIR);
const QString GeoFolder = ResourceFolder + QStringLiteral("geo/");

const geo::Database& shipped()
{
    static const geo::Database database = [] {
        geo::Database d;
        d.load(GeoFolder);
        return d;
    }();
    return database;
}

// The current location as it usually is: a city, listed first by every name search.
const geo::Location Berlin(13.41053, 52.52437, QStringLiteral("Berlin"), QStringLiteral("Berlin"),
                           QStringLiteral("Germany"));

// Heap bytes in use, as the C library counts them.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd); // small blocks and mapped ones
}

void BM_ParseDatabase(benchmark::State& state)
{
    double heap = 0;
    for (auto _ : state) {
        auto database = std::make_unique<geo::Database>();
        database->load(GeoFolder);
        benchmark::DoNotOptimize(database->size());
        // Freeing it happens once, at quit; it is not part of the start.
        state.PauseTiming();
        const double loaded = heapInUse();
        database.reset();
        heap = loaded - heapInUse();
        state.ResumeTiming();
    }
    state.counters["cities"] = double(shipped().size());
    // What the loaded database keeps on the heap.
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["city_bytes_MB"] = double(shipped().cityBytes()) / 1e6;
}
BENCHMARK(BM_ParseDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the program's start waits for: restoring the stored location; the database is read
// on the pool after the first frame.
void BM_ObjectStart(benchmark::State& state)
{
    for (auto _ : state) {
        auto store = std::make_unique<geo::LocationStore>(Global()->settings());
        auto object = std::make_unique<geo::Object>(*store, GeoFolder);
        benchmark::DoNotOptimize(object->location());
        state.PauseTiming();
        object.reset();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ObjectStart)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Search(benchmark::State& state, const QString& lookup)
{
    const geo::Database& database = shipped();
    int found = 0;
    for (auto _ : state) {
        const QVector<geo::Location> result = database.search(lookup, Berlin);
        found = result.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["results"] = found;
}
// Matches nothing, so every one of the 171,000 names is looked at.
BENCHMARK_CAPTURE(BM_Search, no_match, QStringLiteral("qxzqj"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, one_letter, QStringLiteral("a"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, rare_word, QStringLiteral("lond"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, empty, QString())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, sydney, QStringLiteral("sydney"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, sao_paulo, QStringLiteral("sao paulo"))
    ->Unit(benchmark::kMicrosecond);

// A word typed letter by letter, one search per keystroke, as the location form asks them:
// each iteration is the next keystroke.
void BM_SearchTyped(benchmark::State& state, const QString& word)
{
    const geo::Database& database = shipped();
    int n = 0;
    for (auto _ : state) {
        n = n % int(word.size()) + 1;
        benchmark::DoNotOptimize(database.search(word.left(n), Berlin));
    }
}
BENCHMARK_CAPTURE(BM_SearchTyped, new_york, QStringLiteral("new york"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchTyped, zurich, QStringLiteral("zurich"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchTyped, ville, QStringLiteral("ville"))->Unit(benchmark::kMicrosecond);

void BM_Nearest(benchmark::State& state, double longitude, double latitude)
{
    const geo::Database& database = shipped();
    for (auto _ : state) {
        benchmark::DoNotOptimize(database.nearest(longitude, latitude));
    }
}
BENCHMARK_CAPTURE(BM_Nearest, berlin, 13.4, 52.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Nearest, south_pacific, -130.0, -50.0)->Unit(benchmark::kMicrosecond);

// The trip the location form makes: the call, the worker on the pool, the signal back.
void BM_ObjectSearchTrip(benchmark::State& state, const QString& lookup)
{
    geo::LocationStore store(Global()->settings());
    geo::Object object(store, GeoFolder);
    object.loadNow();
    QEventLoop loop;
    QObject::connect(&object, &geo::Object::searchCompleted, &loop,
                     [&loop](geo::LocationList* list) {
                         delete list;
                         loop.quit();
                     });
    for (auto _ : state) {
        object.search(lookup);
        loop.exec();
    }
}
BENCHMARK_CAPTURE(BM_ObjectSearchTrip, no_match, QStringLiteral("qxzqj"))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_ObjectNearestTrip(benchmark::State& state)
{
    geo::LocationStore store(Global()->settings());
    geo::Object object(store, GeoFolder);
    object.loadNow();
    QEventLoop loop;
    QObject::connect(&object, &geo::Object::searchCoordsCompleted, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        object.searchCoords(13.4, 52.5);
        loop.exec();
    }
}
BENCHMARK(BM_ObjectNearestTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // The parse log lines would drown the table; anything worse still shows.
    if (type != QtDebugMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The stored location goes to a folder of our own, never to the user's settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    Global()->setResourcePath(ResourceFolder);
    geo::Object::registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
