// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/platform.h"
#include "global/fileutil.h"
#include "global/logging.h"
#include "global/packagearchive.h"
#include "global/updateswap.h"

#include <QDir>
#include <QFileInfo>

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

// The prefix of the installation whose programs lie in executableDir, or empty.
QString installationPrefix(const QString& executableDir)
{
    if (QDir(executableDir).dirName() != QLatin1String("bin")) {
        return {};
    }
    return QFileInfo(executableDir + QStringLiteral("/..")).canonicalFilePath();
}

} // namespace

bool installUpdate(const QString& package, const QString& executableDir, QString* error,
                   const std::atomic<bool>* stop)
{
    const QString prefix = installationPrefix(executableDir);
    if (prefix.isEmpty() || !QFileInfo(prefix + QStringLiteral("/share/quillaret")).isDir()) {
        *error = QStringLiteral("no installation around '%1'").arg(executableDir);
        return false;
    }
    // Whatever an earlier run left is finished or removed first; then this one may start.
    QString ignored;
    updateswap::recover(prefix, &ignored);
    const updateswap::Lock lock(prefix);
    if (!lock.isHeld()) {
        *error = QStringLiteral("another install into '%1' is running").arg(prefix);
        return false;
    }
    // The work folder lies inside the prefix, so everything moves in by renames on one file
    // system. A prefix we may not write to (a system install) fails here, before any change.
    if (!updateswap::prepare(prefix, error)) {
        return false;
    }
    const QString problem = package::unpack(package, updateswap::newFolder(prefix), {}, stop);
    if (!problem.isEmpty()) {
        removeTree(updateswap::workFolder(prefix));
        *error = problem;
        return false;
    }
    return updateswap::commit(prefix, updateswap::items(prefix), error);
}

void finishInterruptedUpdate(char* argv[])
{
    char buffer[4096];
    const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (size <= 0) {
        return;
    }
    buffer[size] = '\0';
    const QString program = QFile::decodeName(QByteArray(buffer, static_cast<int>(size)));
    const QString prefix = installationPrefix(QFileInfo(program).path());
    if (prefix.isEmpty() || !QFileInfo::exists(updateswap::workFolder(prefix))) {
        return;
    }
    QString error;
    switch (updateswap::recover(prefix, &error)) {
    case updateswap::Outcome::Failed:
        qCWarning(lcGlobal).noquote()
            << QStringLiteral("[update] cannot finish the interrupted update: %1").arg(error);
        break;
    case updateswap::Outcome::Finished:
        qCWarning(lcGlobal, "[update] finished an interrupted update");
        // The files on the disk are the new version's now; so must be the running program.
        ::execv(buffer, argv);
        break;
    case updateswap::Outcome::Discarded:
        qCWarning(lcGlobal, "[update] removed an interrupted update");
        break;
    default:
        break;
    }
}

} // namespace global::platform
