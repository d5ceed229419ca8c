// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/platform.h"
#include "global/platform_install.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

namespace global::platform {

QString name()
{
    return QStringLiteral("linux");
}

QString userScopedKey(const QString& key)
{
    return key + QStringLiteral("_uid") + QString::number(::getuid());
}

QString resourcePath(const QString& executableDir)
{
    return prefixResourcePath(executableDir);
}

void releaseFreeMemory()
{
    // glibc keeps a worker thread's freed blocks in that thread's arena for good.
    ::malloc_trim(0);
}

} // namespace global::platform

namespace global::platform {

namespace {

// The paths of the unpacked package, relative to root, that an install moves into place:
// every file, but our data folder as a whole, so no mix of old and new data files remains.
QStringList packageItems(const QString& root)
{
    QStringList items;
    QStringList folders{QString()};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const QDir dir(root + QLatin1Char('/') + folder);
        const auto entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString path =
                folder.isEmpty() ? entry.fileName() : folder + QLatin1Char('/') + entry.fileName();
            if (entry.isDir() && !entry.isSymLink() && path != QLatin1String("share/quillaret")) {
                folders.append(path);
            } else {
                items.append(path);
            }
        }
    }
    return items;
}

} // namespace

bool installUpdate(const QString& package, const QString& executableDir, QString* error)
{
    const QDir binDir(executableDir);
    if (binDir.dirName() != QLatin1String("bin")) {
        *error = QStringLiteral("'%1' is not the bin folder of an installation").arg(executableDir);
        return false;
    }
    const QString prefix = QFileInfo(executableDir + QStringLiteral("/..")).canonicalFilePath();
    if (prefix.isEmpty() || !QFileInfo::exists(prefix + QStringLiteral("/share/quillaret"))) {
        *error = QStringLiteral("no installation around '%1'").arg(executableDir);
        return false;
    }

    // The work folder lies inside the prefix, so everything moves in by renames on one file
    // system. A prefix we may not write to (a system install) fails here, before any change.
    QTemporaryDir work(prefix + QStringLiteral("/.quillaret-update-XXXXXX"));
    if (!work.isValid()) {
        *error = QStringLiteral("cannot write to '%1': %2").arg(prefix, work.errorString());
        return false;
    }
    const QString unpacked = work.filePath(QStringLiteral("new"));
    const QString backup = work.filePath(QStringLiteral("old"));
    if (!QDir().mkpath(unpacked)) {
        *error = QStringLiteral("cannot create '%1'").arg(unpacked);
        return false;
    }
    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    if (tar.isEmpty()) {
        *error = QStringLiteral("tar not found");
        return false;
    }
    // GNU tar refuses members with ".." and strips leading slashes, so nothing lands
    // outside the work folder.
    if (!install::run(tar,
                      {QStringLiteral("-x"), QStringLiteral("-z"),
                       QStringLiteral("--no-same-owner"), QStringLiteral("-f"), package,
                       QStringLiteral("-C"), unpacked},
                      error)) {
        return false;
    }
    const QFileInfo program(unpacked + QStringLiteral("/bin/quillaret"));
    if (!program.isFile() || !program.isExecutable() ||
        !QFileInfo(unpacked + QStringLiteral("/share/quillaret/res")).isDir()) {
        *error = QStringLiteral("the package holds no program with its data files");
        return false;
    }
    return install::swapIn(unpacked, prefix, backup, packageItems(unpacked), error);
}

} // namespace global::platform
