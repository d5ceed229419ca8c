// SPDX-License-Identifier: AGPL-3.0-or-later
// bench_download [MIB]: the update download's rate against curl's, both fetching the same
// file (default 256 MiB of random bytes) from one local HTTP server into a file on disk.
// Prints both rates and their ratio; one run each, curl first so the page cache is warm for
// both.
#include "global/object.h"
#include "global/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 256;
    QTemporaryDir folder;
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

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUILLARET_UPDATE_SERVER), folder.path()});
    if (!server.waitForReadyRead(10000)) {
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/file/%2")
                            .arg(server.readLine().trimmed().toInt())
                            .arg(name);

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
    global::Endpoints endpoints = updater.endpoints();
    endpoints.updateDownload = QUrl(url);
    updater.setEndpoints(endpoints);
    // The package is no archive: the install that follows fails, after the timed part.
    updater.setInstallDir(folder.path());
    double ourSeconds = 0;
    QObject::connect(&updater, &global::Updater::updateDownloadFinished,
                     [&] { ourSeconds = timer.nsecsElapsed() / 1e9; });
    QObject::connect(&updater, &global::Updater::updateFinished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    timer.restart();
    updater.update(0);
    app.exec();

    server.kill();
    server.waitForFinished();
    const double curlRate = bytes / curlSeconds / (1 << 20);
    const double ourRate = bytes / ourSeconds / (1 << 20);
    std::printf("file        %lld MiB\n", static_cast<long long>(mib));
    std::printf("curl        %.3f s  %.1f MiB/s\n", curlSeconds, curlRate);
    std::printf("quillaret   %.3f s  %.1f MiB/s\n", ourSeconds, ourRate);
    std::printf("ratio       %.2f (quillaret / curl)\n", ourRate / curlRate);
    delete Global();
    return 0;
}
