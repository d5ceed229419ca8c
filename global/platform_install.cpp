// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/platform_install.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace global::platform::install {

namespace {

// A plain rename(2): never falls back to copying, so it is all or nothing.
bool renamePath(const QString& from, const QString& to, QString* error)
{
    // rename fails across file systems (EXDEV) instead of copying, which is why swapIn needs all
    // its roots on one file system.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return true;
    }
    *error = QStringLiteral("cannot move '%1' to '%2': %3")
                 .arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool run(const QString& program, const QStringList& arguments, QString* error, int timeoutMs)
{
    QProcess process;
    // Merged channels put stderr into readAll, so a failure message carries what the program
    // printed on either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        *error = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return false;
    }
    // On timeout the process is killed and then waited for without a limit, so it is reaped and
    // does not linger.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    // A crash counts as failure even when exitCode reads 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed (%2): %3")
                     .arg(program)
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool swapIn(const QString& newRoot, const QString& targetRoot, const QString& backupRoot,
            const QStringList& items, QString* error)
{
    // Each rename done, as (from, to), so a failure can walk them back.
    std::vector<std::pair<QString, QString>> done;
    // Walks back in reverse order, so a backup rename is undone only after the new item that took
    // its place has moved out again. Errors while undoing are dropped.
    const auto undo = [&done] {
        QString ignored;
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            renamePath(it->second, it->first, &ignored);
        }
    };
    const auto move = [&](const QString& from, const QString& to) {
        // Makes the destination's parent folders first, so an item may be a nested path such as
        // 'a/b'.
        if (!QDir().mkpath(QFileInfo(to).absolutePath())) {
            *error = QStringLiteral("cannot create the folder of '%1'").arg(to);
            return false;
        }
        if (!renamePath(from, to, error)) {
            return false;
        }
        // Recorded only after the rename succeeded, so undo never reverses one that did not
        // happen.
        done.emplace_back(from, to);
        return true;
    };

    // Example with item 'x': target/x moves to backup/x, then new/x to target/x. If the second
    // rename fails, undo moves backup/x back to target/x.
    for (const QString& item : items) {
        const QString target = targetRoot + QLatin1Char('/') + item;
        const QFileInfo existing(target);
        // isSymLink also catches a dangling link, for which exists() is false because it follows
        // the link.
        if ((existing.exists() || existing.isSymLink()) &&
            !move(target, backupRoot + QLatin1Char('/') + item)) {
            undo();
            return false;
        }
        if (!move(newRoot + QLatin1Char('/') + item, target)) {
            undo();
            return false;
        }
    }
    return true;
}

} // namespace global::platform::install
