// SPDX-License-Identifier: AGPL-3.0-or-later
// Start-up timing of the real program: from starting the process to its first rendered
// frame and its first complete lunar panel, with the milestones in between, over several
// runs with fresh settings each. Then one more start, left alone: its resident memory once
// the panel is complete, and the processor time it takes while idle with "Now" on.
//
//   cmake/xvfb-session --wm -- build/bench/bench_startup [runs] [binary] [idle seconds]
//
// The first frame is taken from Qt's own render-loop timing log, the panel from the test
// report the program writes (pointed at its own error output). Each run ends with a close
// through the window manager (wmctrl).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

struct Milestone
{
    const char* name;
    QByteArray marker; // the first log line containing it
    bool ordered;      // seen only after the ordered milestones before it
};

const std::vector<Milestone> milestones = {
    {"application object", QByteArrayLiteral("app path is '"), true},
    {"scene graph ready", QByteArrayLiteral("OpenGL vendor: "), true},
    {"first frame", QByteArrayLiteral("Frame rendered with"), true},
    // The panel's first record, with every field filled in (its test report line).
    {"first complete panel", QByteArrayLiteral("{\"key\":\"panel\""), false},
};

bool allSeen(const std::vector<double>& times)
{
    return std::all_of(times.begin(), times.end(), [](double t) { return t >= 0; });
}

// From /proc: the process's resident memory in kB, and its processor time in clock ticks.
long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLong() + fields.at(12).toLong() : -1;
}

void waitFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from the start of the process to each milestone; -1 for one never seen.
// With idleSeconds > 0 the program is left running that long after its first panel, and
// its memory and processor time are printed.
std::vector<double> runOnce(const QString& binary, const QString& lockDir, int idleSeconds = 0)
{
    std::vector<double> times(milestones.size(), -1.0);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    // A lock folder of its own, so a copy running elsewhere cannot turn this one away. The
    // same one for every run: the lock's key files must outlive a killed instance.
    env.insert(QStringLiteral("TMPDIR"), lockDir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockDir);
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("qt.scenegraph.time.renderloop.debug=true\nquillaret.*.debug=true"));
    env.insert(QStringLiteral("QUILLARET_TEST_REPORT"), QStringLiteral("/dev/stderr"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    QByteArray pending;
    QByteArray log;
    QEventLoop loop;

    QObject::connect(&process, &QProcess::readyRead, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        pending += process.readAll();
        int end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            log += line + '\n';
            // In order: the render loop logs an empty pass before the scene graph exists.
            bool waiting = false;
            for (size_t i = 0; i < milestones.size(); ++i) {
                if (times[i] >= 0 || (milestones[i].ordered && waiting)) {
                    continue;
                }
                if (line.contains(milestones[i].marker)) {
                    times[i] = now;
                } else if (milestones[i].ordered) {
                    waiting = true;
                }
            }
        }
        if (allSeen(times)) {
            loop.quit();
        }
    });
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);

    clock.start();
    process.start(binary, QStringList());
    loop.exec();

    if (!allSeen(times)) {
        std::fprintf(stderr, "a milestone was not seen (%s, exit %d); its log:\n%s\n",
                     qPrintable(process.errorString()), process.exitCode(), log.constData());
    } else if (idleSeconds > 0) {
        const qint64 pid = process.processId();
        waitFor(2000); // the fades and the first paints settle
        const long rss = residentKb(pid);
        const long before = cpuTicks(pid);
        QElapsedTimer idle;
        idle.start();
        waitFor(idleSeconds * 1000);
        const long used = cpuTicks(pid) - before;
        const double seconds = idle.nsecsElapsed() / 1e9;
        const double cpuSeconds = double(used) / double(sysconf(_SC_CLK_TCK));
        std::printf("resident memory after start: %.1f MB\n"
                    "idle with \"Now\" on: %.2f s of processor time in %.0f s (%.2f %%)\n",
                    rss / 1024.0, cpuSeconds, seconds, 100.0 * cpuSeconds / seconds);
    }
    // Closed as a user would, so the program releases its lock; killed if that fails.
    QProcess::execute(QStringLiteral("wmctrl"),
                      {QStringLiteral("-c"), QStringLiteral("Tamvir Quillaret 3")});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10;
    const QString binary = args.size() > 2 ? args.at(2) : QStringLiteral(QUILLARET_BINARY);
    const int idleSeconds = args.size() > 3 ? args.at(3).toInt() : 60;

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs an X server: cmake/xvfb-session --wm -- %s\n",
                     qPrintable(args.at(0)));
        return 2;
    }

    QTextStream out(stdout);
    out << "binary: " << binary << "\nruns: " << runs << " (fresh settings each)\n";
    std::vector<std::vector<double>> all(milestones.size());
    const QTemporaryDir lockDir;
    for (int run = 0; run < runs; ++run) {
        const std::vector<double> times = runOnce(binary, lockDir.path());
        out << "run " << run + 1 << ':';
        for (size_t i = 0; i < milestones.size(); ++i) {
            out << "  " << milestones[i].name << ' ' << qRound(times[i]) << " ms";
            if (times[i] >= 0) {
                all[i].push_back(times[i]);
            }
        }
        out << '\n';
        out.flush();
    }

    out << "\nmilestone (ms from process start)   min   median   max\n";
    int missing = 0;
    for (size_t i = 0; i < milestones.size(); ++i) {
        const auto& v = all[i];
        if (v.size() != static_cast<size_t>(runs)) {
            ++missing;
        }
        if (v.empty()) {
            out << QStringLiteral("%1 never seen\n").arg(QLatin1String(milestones[i].name), -34);
            continue;
        }
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QLatin1String(milestones[i].name), -34)
                   .arg(*std::min_element(v.begin(), v.end()), 5, 'f', 0)
                   .arg(median(v), 8, 'f', 0)
                   .arg(*std::max_element(v.begin(), v.end()), 5, 'f', 0);
    }
    out.flush();

    if (idleSeconds > 0) {
        std::printf("\none more start, left idle for %d s:\n", idleSeconds);
        std::fflush(stdout);
        runOnce(binary, lockDir.path(), idleSeconds);
    }
    return missing ? 1 : 0;
}
