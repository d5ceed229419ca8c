// SPDX-License-Identifier: AGPL-3.0-or-later
// Start-up timing of the real program: from starting the process to its first rendered
// frame, with the milestones in between, over several runs with fresh settings each.
//
//   cmake/xvfb-session --wm -- build/bench/bench_startup [runs] [binary]
//
// The first frame is taken from Qt's own render-loop timing log, so the program carries
// nothing for this harness. Each run ends with a close through the window manager (wmctrl).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Milestone
{
    const char* name;
    QByteArray marker; // the first log line containing it
};

const std::vector<Milestone> milestones = {
    {"application object", QByteArrayLiteral("app path is '")},
    {"scene graph ready", QByteArrayLiteral("OpenGL vendor: ")},
    {"first frame", QByteArrayLiteral("Frame rendered with")},
};

// Milliseconds from the start of the process to each milestone; -1 for one never seen.
std::vector<double> runOnce(const QString& binary, const QString& lockDir)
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
               QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));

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
            for (size_t i = 0; i < milestones.size(); ++i) {
                if (times[i] < 0) {
                    if (line.contains(milestones[i].marker)) {
                        times[i] = now;
                    }
                    break;
                }
            }
        }
        if (times.back() >= 0) {
            loop.quit();
        }
    });
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);

    clock.start();
    process.start(binary, QStringList());
    loop.exec();

    if (times.back() < 0) {
        std::fprintf(stderr, "no first frame (%s, exit %d); its log:\n%s\n",
                     qPrintable(process.errorString()), process.exitCode(), log.constData());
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
    return missing ? 1 : 0;
}
