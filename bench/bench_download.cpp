// SPDX-License-Identifier: AGPL-3.0-or-later
// bench_download [MIB [MODE]]: the update download against curl, both fetching the same file
// (default 256 MiB of random bytes) from one local HTTP server into a file on disk, with the
// signed SHA-256 checked as in a real update. Prints both rates, their ratio, and the peak
// memory of this process during the download against its memory just before. MODE is a
// server mode ("unknown": no length announced), e.g. 2048 unknown for a 2 GiB download that
// the updater must refuse without holding it in memory. One run each, curl first.
#include "global/object.h"
#include "global/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

// VmRSS or VmHWM of this process, in MiB.
double memoryMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return -1;
}

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.exitCode() == 0 ? process.readAllStandardOutput().trimmed() : QByteArray();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 256;
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-download-XXXXXX"));
    const QString name = QStringLiteral("package.bin");
    {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < mib; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()),
                                                  block.size() / 4);
            file.write(block);
        }
    }
    const double bytes = double(mib) * (1 << 20);
    // A settings store of its own: the day's check must not count as done already.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));

    // A throwaway key signs the offer, so the download runs with its checks on.
    const QString key = folder.filePath(QStringLiteral("update.key"));
    const QByteArray publicKey = QByteArray::fromBase64(
        run(QStringLiteral(QUILLARET_SIGN_TOOL), {QStringLiteral("--new-key"), key}));
    const QByteArray line = run(QStringLiteral(QUILLARET_SIGN_TOOL),
                                {QStringLiteral("--key"), key, QStringLiteral("--version"),
                                 QStringLiteral("999999"), folder.filePath(name)});
    if (publicKey.size() != 32 || line.isEmpty()) {
        return 1;
    }

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUILLARET_UPDATE_SERVER), folder.path()});
    if (!server.waitForReadyRead(10000)) {
        return 1;
    }
    const QString base =
        QStringLiteral("http://127.0.0.1:%1").arg(server.readLine().trimmed().toInt());
    const QString url = base + QStringLiteral("/file/") + name +
                        (mode.isEmpty() ? QString() : QStringLiteral("?mode=") + mode);

    QElapsedTimer timer;
    timer.start();
    const int curl = QProcess::execute(QStringLiteral("curl"),
                                       {QStringLiteral("-s"), QStringLiteral("-o"),
                                        folder.filePath(QStringLiteral("curl.bin")), url});
    const double curlSeconds = timer.nsecsElapsed() / 1e9;
    QFile::remove(folder.filePath(QStringLiteral("curl.bin")));
    if (curl != 0) {
        return 1;
    }

    global::Updater updater(Global()->settings(), Global()->version(), global::defaultEndpoints());
    updater.setPublicKey(publicKey);
    global::Endpoints endpoints = updater.endpoints();
    endpoints.updateCheck = QUrl(base + QStringLiteral("/check?body=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(
                                     QString::fromLatin1(line))));
    endpoints.updateDownload = QUrl(url);
    updater.setEndpoints(endpoints);
    // The package is no archive: the install that follows fails, after the timed part.
    updater.setInstallDir(folder.path());
    QObject::connect(&updater, &global::Updater::updateAvailable, &app, &QCoreApplication::quit);
    updater.checkForUpdates();
    app.exec();

    const double idle = memoryMiB("VmRSS:");
    // Restart the peak from here (see proc(5), clear_refs).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
        clear.close();
    }
    double ourSeconds = 0;
    QObject::connect(&updater, &global::Updater::updateDownloadFinished,
                     [&] { ourSeconds = timer.nsecsElapsed() / 1e9; });
    QObject::connect(&updater, &global::Updater::updateFinished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    timer.restart();
    updater.update(0);
    app.exec();
    const double peak = memoryMiB("VmHWM:");

    server.kill();
    server.waitForFinished();
    const double curlRate = bytes / curlSeconds / (1 << 20);
    const double ourRate = bytes / ourSeconds / (1 << 20);
    std::printf("file        %lld MiB%s%s\n", static_cast<long long>(mib),
                mode.isEmpty() ? "" : ", server mode ", qPrintable(mode));
    std::printf("curl        %.3f s  %.1f MiB/s\n", curlSeconds, curlRate);
    std::printf("quillaret   %.3f s  %.1f MiB/s (until it ended; SHA-256 on)\n", ourSeconds,
                ourRate);
    std::printf("ratio       %.2f (quillaret / curl)\n", ourRate / curlRate);
    std::printf("memory      %.1f MiB before, peak %.1f MiB during (+%.1f MiB)\n", idle, peak,
                peak - idle);
    delete Global();
    return 0;
}
