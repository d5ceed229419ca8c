// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/platform.h"
#include "global/platform_install.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace global::platform {

QString name()
{
    return QStringLiteral("mac");
}

void releaseFreeMemory()
{
    // The system allocator gives freed pages back by itself.
}

QString userScopedKey(const QString& key)
{
    // The lock is per user session on macOS already.
    return key;
}

QString resourcePath(const QString& executableDir)
{
    return bundleResourcePath(executableDir);
}

} // namespace global::platform

namespace global::platform {

namespace {

const QString bundleName = QStringLiteral("Tamvir Quillaret.app");

// The folder that holds the bundle to replace: the running bundle's own folder, or
// /Applications when the program does not run from a bundle.
QString bundleFolder(const QString& executableDir)
{
    const QFileInfo bundle(
        QFileInfo(executableDir + QStringLiteral("/../..")).canonicalFilePath());
    if (bundle.fileName() == bundleName) {
        return bundle.absolutePath();
    }
    return QStringLiteral("/Applications");
}

} // namespace

bool installUpdate(const QString& package, const QString& executableDir, QString* error,
                   const std::atomic<bool>*)
{
    const QString folder = bundleFolder(executableDir);
    // The copy goes next to the old bundle first, so the swap is a pair of renames on one
    // file system, and a folder we may not write to fails here, before any change.
    QTemporaryDir work(folder + QStringLiteral("/.quillaret-update-XXXXXX"));
    if (!work.isValid()) {
        *error = QStringLiteral("cannot write to '%1': %2").arg(folder, work.errorString());
        return false;
    }
    // A private mount point: no clash with a volume of an earlier attempt, and nothing in
    // /Volumes another user could have prepared.
    QTemporaryDir mountBase;
    if (!mountBase.isValid()) {
        *error =
            QStringLiteral("no private folder to mount the image: %1").arg(mountBase.errorString());
        return false;
    }
    const QString volume = mountBase.filePath(QStringLiteral("volume"));
    const QString hdiutil = QStringLiteral("/usr/bin/hdiutil");
    if (!install::run(hdiutil,
                      {QStringLiteral("attach"), QStringLiteral("-nobrowse"),
                       QStringLiteral("-noautoopen"), QStringLiteral("-readonly"),
                       QStringLiteral("-mountpoint"), volume, package},
                      error)) {
        return false;
    }
    const QString unpacked = work.filePath(QStringLiteral("new"));
    QString copyError;
    const bool copied =
        QDir().mkpath(unpacked) && install::run(QStringLiteral("/usr/bin/ditto"),
                                                {volume + QLatin1Char('/') + bundleName,
                                                 unpacked + QLatin1Char('/') + bundleName},
                                                &copyError);
    QString detachError;
    if (!install::run(hdiutil, {QStringLiteral("detach"), volume}, &detachError)) {
        // Forced, so a busy volume does not stay mounted; the copy is already done.
        install::run(hdiutil, {QStringLiteral("detach"), QStringLiteral("-force"), volume},
                     &detachError);
    }
    if (!copied) {
        *error =
            copyError.isEmpty() ? QStringLiteral("cannot create '%1'").arg(unpacked) : copyError;
        return false;
    }
    return install::swapIn(unpacked, folder, work.filePath(QStringLiteral("old")), {bundleName},
                           error);
}

void finishInterruptedUpdate(char*[])
{
    // The bundle is replaced by one rename of the whole folder: nothing to finish.
}

} // namespace global::platform
