// SPDX-License-Identifier: AGPL-3.0-or-later
// Whole flows as the window runs them, timed end to end: one month of the calendar (first
// cell, all cells, end of the void-of-course scan), one full ephemeris, one search. Each is
// shown with its library calls and what those calls cost at the measured price per call, so
// the distance between the code and the library's own cost is visible. Then the newest
// request against a crowd of older ones: the last of ten quick month switches, and a full
// ephemeris asked for during a burst of coordinate searches, each against the same alone.
#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/ephemeris.h"
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "astro/searchmodel.h"
#include "bench/swecount.h"
#include "geo/object.h"
#include "global/object.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

using namespace astro;

namespace {

const Position Observer(double(13.405f), double(52.5f), 0.0);

struct Prices
{
    double moon = 0, sun = 0, planet = 0, pheno = 0, riseTrans = 0, ayanamsa = 0; // microseconds

    double cost(const SweCounts& c) const
    {
        const long planets = c.calc - c.calcMoon - c.calcSun;
        return c.calcMoon * moon + c.calcSun * sun + planets * planet + c.pheno * pheno +
               c.riseTrans * riseTrans + c.ayanamsa * ayanamsa;
    }
};

// The median of five rounds after a warm-up: a single round is at the mercy of the machine.
double microsecondsPerCall(const std::function<void(int)>& call, int n)
{
    for (int i = 0; i < n; ++i) {
        call(i);
    }
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i) {
            call(i + round * n);
        }
        rounds.push_back(double(timer.nsecsElapsed()) / 1000.0 / n);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

Prices measurePrices()
{
    Prices p;
    const double jd = 2461387.3;
    Position out;
    Phenomena ph;
    double value = 0;
    p.moon = microsecondsPerCall([&](int i) { computePosition(Planet::MOON, jd + i * 0.001, Observer, out); }, 4000);
    p.sun = microsecondsPerCall([&](int i) { computePosition(Planet::SUN, jd + i * 0.001, Observer, out); }, 4000);
    p.planet = microsecondsPerCall(
        [&](int i) { computePosition(Planet::MERCURY + i % 8, jd + i * 0.001, Observer, out); }, 4000);
    p.pheno = microsecondsPerCall([&](int i) { computePhenomena(Planet::MOON, jd + i * 0.01, Observer, ph); }, 500);
    p.riseTrans = microsecondsPerCall([&](int i) { computeRising(Planet::MOON, jd + i * 0.37, Observer, value); }, 300);
    p.ayanamsa = microsecondsPerCall([&](int i) { computeAyanamsa(jd + i * 0.001, value); }, 4000);
    return p;
}

struct Row
{
    QString name;
    double ms;
    SweCounts calls;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from the last of `switches` month changes, a few milliseconds apart as clicks
// come, to the grid complete with that month; `stale` counts runs that completed with another
// month and never with the last one (given up after 30 s).
double lastMonthSwitch(Calculation& calculation, int switches, int run, int& stale)
{
    CalendarModel model;
    model.setCalculation(&calculation);
    QEventLoop loop;
    QElapsedTimer timer;
    const QDate first = QDate(2030, 1, 1).addMonths(run * switches);
    const QDate lastStart = CalendarModel::gridStart(first.addMonths(switches - 1));
    bool shown = false;
    QObject::connect(&model, &CalendarModel::entriesCompleted, &loop, [&] {
        shown = model.entry(0).first()->time().date() == lastStart &&
                model.entry(CalendarModel::Cells - 1).first()->time().date() ==
                    lastStart.addDays(CalendarModel::Cells - 1);
        if (shown) {
            loop.quit();
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    for (int i = 0; i < switches; ++i) {
        if (i > 0) {
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
        timer.start();
        model.setActiveMonth(first.addMonths(i));
    }
    loop.exec();
    if (!shown) {
        ++stale;
    }
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds from asking for a full ephemeris to its record, alone or with `searches`
// coordinate searches (the mouse over the map) asked for around it.
double ephemerisAmongSearches(Calculation& calculation, geo::Object& geo, int searches, int run)
{
    QEventLoop loop;
    QElapsedTimer timer;
    double delivered = 0;
    const QMetaObject::Connection connection = QObject::connect(
        &calculation, &Calculation::ephemerisCalculated, &loop, [&](Ephemeris* e) {
            delivered = timer.nsecsElapsed() / 1e6;
            delete e;
            loop.quit();
        });
    const QDateTime time(QDate(2027, 1, 1 + run), QTime(21, 0));
    for (int i = 0; i < searches; ++i) {
        geo.searchCoords(-170.0 + i * 1.7, -80.0 + i * 0.8);
        if (i == searches / 4) {
            timer.start();
            calculation.fullEphemeris(time);
        }
    }
    if (searches == 0) {
        timer.start();
        calculation.fullEphemeris(time);
    }
    loop.exec();
    QObject::disconnect(connection);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // the searches' answers
    return delivered;
}

// The void-of-course periods of one month's grid, as the calendar finds them: every sign
// change in the 42 days, then the last aspect before each. `Literal` scans every hour (every
// minute of a changing hour) and every minute back to the aspect; `HourlyScan` is the literal
// sign scan with the fast aspect search (this program until the sign scan learnt to skip);
// `Fast` is what the calendar runs now.
enum class VoidWay { Literal, HourlyScan, Fast };

double monthOfVoids(Calculation& calculation, const QDate& month, VoidWay way, int& periods)
{
    const QDate start = CalendarModel::gridStart(month);
    const QDateTime from = firstInstantFrom(start);
    const QDateTime to = firstInstantFrom(start.addDays(CalendarModel::Cells));
    const std::atomic<bool> cancel{false};
    // CPU time of this thread: the machine may be busy with other work.
    const auto cpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    const double begin = cpu();
    QVector<QDateTime> ends;
    if (way == VoidWay::Fast) {
        calculation.voidOfCourseEnds(from, to, ends, cancel);
    } else {
        calculation.voidOfCourseEndsByHours(from, to, ends, cancel);
    }
    periods = 0;
    for (const QDateTime& end : qAsConst(ends)) {
        const VoidOfCourse v = way == VoidWay::Literal ? calculation.voidOfCourseByMinutes(end)
                                                       : calculation.voidOfCourse(end);
        periods += v.zodiac() >= 0 ? 1 : 0;
    }
    return cpu() - begin;
}

} // namespace

int main(int argc, char** argv)
{
    // The Geo object stores its location: in a folder of our own, never the user's settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    init();
    registerMetaTypes();
    const int runs = 7;
    QTextStream out(stdout);

    // Void-of-course periods of a month: the literal algorithm against the fast ones, first,
    // alone (`--voids` prints only these).
    {
        Calculation voids;
        voids.setObserver(Observer);
        std::vector<double> literal, hourly, fast;
        int periods = 0;
        for (int r = 0; r < 3; ++r) {
            const QDate month(2026, 1 + 4 * r, 1);
            literal.push_back(monthOfVoids(voids, month, VoidWay::Literal, periods));
            hourly.push_back(monthOfVoids(voids, month, VoidWay::HourlyScan, periods));
            fast.push_back(monthOfVoids(voids, month, VoidWay::Fast, periods));
        }
        const double l = median(literal);
        out << QStringLiteral("month of void periods (%1 periods, median of 3 months, CPU): literal %2 ms, "
                              "hourly sign scan %3 ms (%4x), fast %5 ms (%6x)\n")
                   .arg(periods)
                   .arg(l, 0, 'f', 1)
                   .arg(median(hourly), 0, 'f', 1)
                   .arg(median(hourly) / l, 0, 'f', 4)
                   .arg(median(fast), 0, 'f', 1)
                   .arg(median(fast) / l, 0, 'f', 4);
        out.flush();
        if (app.arguments().contains(QStringLiteral("--voids"))) {
            return 0;
        }
    }

    const Prices prices = measurePrices();
    out << QStringLiteral("price per call (us): moon %1, sun %2, planet %3, pheno %4, rise/transit %5, ayanamsa %6\n")
               .arg(prices.moon, 0, 'f', 1).arg(prices.sun, 0, 'f', 1).arg(prices.planet, 0, 'f', 1)
               .arg(prices.pheno, 0, 'f', 1).arg(prices.riseTrans, 0, 'f', 1).arg(prices.ayanamsa, 0, 'f', 1);

    Calculation calculation;
    calculation.setObserver(Observer);
    std::vector<Row> rows;

    // One month: first cell, all 42 cells, the end of the void-of-course scan.
    {
        std::vector<double> first, cells, done;
        SweCounts firstCalls, cellCalls, doneCalls;
        for (int r = 0; r < runs; ++r) {
            CalendarModel model;
            model.setCalculation(&calculation);
            QEventLoop loop;
            QElapsedTimer timer;
            int seen = 0;
            QObject::connect(&model, &CalendarModel::entryChanged, &loop, [&](int, CalendarEntry) {
                ++seen;
                if (seen == 1) {
                    first.push_back(timer.nsecsElapsed() / 1e6);
                    firstCalls = sweCounts();
                } else if (seen == CalendarModel::Cells) {
                    cells.push_back(timer.nsecsElapsed() / 1e6);
                    cellCalls = sweCounts();
                }
            });
            QObject::connect(&model, &CalendarModel::entriesCompleted, &loop, [&] {
                done.push_back(timer.nsecsElapsed() / 1e6);
                doneCalls = sweCounts();
                loop.quit();
            });
            resetSweCounts();
            timer.start();
            model.setActiveMonth(QDate(2026, 1 + r, 1));
            loop.exec();
        }
        rows.push_back({QStringLiteral("month: first cell"), median(first), firstCalls});
        rows.push_back({QStringLiteral("month: all 42 cells"), median(cells), cellCalls});
        rows.push_back({QStringLiteral("month: void-of-course done"), median(done), doneCalls});
    }

    // One full ephemeris.
    {
        std::vector<double> times;
        SweCounts calls;
        QEventLoop loop;
        QObject::connect(&calculation, &Calculation::ephemerisCalculated, &loop, [&](Ephemeris* e) {
            delete e;
            loop.quit();
        });
        for (int r = 0; r < runs; ++r) {
            resetSweCounts();
            QElapsedTimer timer;
            timer.start();
            calculation.fullEphemeris(QDateTime(QDate(2026, 12, 1 + 3 * r), QTime(21, 0)));
            loop.exec();
            times.push_back(timer.nsecsElapsed() / 1e6);
            calls = sweCounts();
        }
        rows.push_back({QStringLiteral("full ephemeris"), median(times), calls});
    }

    // A search for ten results of lunar day 1.
    {
        std::vector<double> times;
        SweCounts calls;
        for (int r = 0; r < 3; ++r) {
            SearchModel model;
            model.setCalculation(&calculation);
            QEventLoop loop;
            int results = 0;
            QObject::connect(&model, &SearchModel::searchResult, &loop, [&](Ephemeris* e, bool) {
                delete e;
                if (++results == 10) {
                    loop.quit();
                }
            });
            resetSweCounts();
            QElapsedTimer timer;
            timer.start();
            model.search(QDate(2026, 1 + r, 1).startOfDay(), 1, -1, 10);
            loop.exec();
            times.push_back(timer.nsecsElapsed() / 1e6);
            calls = sweCounts();
        }
        rows.push_back({QStringLiteral("search: 10 x lunar day 1"), median(times), calls});
    }

    // The newest request: what a crowd of older ones costs it.
    std::vector<std::pair<QString, double>> newest;
    {
        std::vector<double> one, ten;
        int stale = 0;
        for (int r = 0; r < runs; ++r) {
            one.push_back(lastMonthSwitch(calculation, 1, r, stale));
            ten.push_back(lastMonthSwitch(calculation, 10, r, stale));
        }
        newest.emplace_back(QStringLiteral("month: one switch -> complete"), median(one));
        newest.emplace_back(QStringLiteral("month: last of 10 -> complete"), median(ten));
        newest.emplace_back(QStringLiteral("month: runs left stale"), stale);
    }
    {
        Global()->setResourcePath(QStringLiteral(QUILLARET_RES_DIR));
        geo::Object::registerMetaTypes();
        geo::LocationStore store(Global()->settings());
        geo::Object geo(store, Global()->resourcePath() + QStringLiteral("geo/"));
        geo.loadNow();
        std::vector<double> alone, burst;
        for (int r = 0; r < runs; ++r) {
            alone.push_back(ephemerisAmongSearches(calculation, geo, 0, r));
            burst.push_back(ephemerisAmongSearches(calculation, geo, 200, r));
        }
        newest.emplace_back(QStringLiteral("full ephemeris alone"), median(alone));
        newest.emplace_back(QStringLiteral("full ephemeris, 200 searches"), median(burst));
    }

    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("flow"), -28)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("lib calls"), 10)
               .arg(QStringLiteral("calls x price ms"), 17)
               .arg(QStringLiteral("lib share"), 10);
    for (const Row& row : rows) {
        const double libraryMs = prices.cost(row.calls) / 1000.0;
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(row.name, -28)
                   .arg(row.ms, 10, 'f', 1)
                   .arg(row.calls.total(), 10)
                   .arg(libraryMs, 17, 'f', 1)
                   .arg(QStringLiteral("%1 %").arg(100.0 * libraryMs / row.ms, 0, 'f', 0), 10);
    }
    out << QStringLiteral("%1 %2\n")
               .arg(QStringLiteral("newest request"), -30)
               .arg(QStringLiteral("median ms"), 10);
    for (const auto& [name, ms] : newest) {
        out << QStringLiteral("%1 %2\n").arg(name, -30).arg(ms, 10, 'f', 1);
    }
    return 0;
}
