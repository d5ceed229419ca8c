// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/runguard.h"

#include "global/fileutil.h"
#include "global/logging.h"
#include "global/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace global {

namespace {

// The lock beside the settings file; where that folder cannot be written, in the runtime or
// temporary folder, still named after the settings file.
QString lockPath(const QString& key, const QString& settingsFile)
{
    const QFileInfo settings(settingsFile);
    const QString folder = settings.absolutePath();
    const QString name = QStringLiteral(".%1.instance")
                             .arg(generate_key_hash(key + QLatin1Char('\n') +
                                                        settings.absoluteFilePath(),
                                                    QStringLiteral("_instance"))
                                      .left(16));
    if (makeFolders(folder) && QFileInfo(folder).isWritable()) {
        return folder + QLatin1Char('/') + name;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    const QString fallback = !runtime.isEmpty() && info.isDir() && info.isWritable()
                                 ? info.absoluteFilePath()
                                 : QDir::tempPath();
    return fallback + QLatin1Char('/') + name;
}

} // namespace

QString generate_key_hash(const QString& key, const QString& salt)
{
    QByteArray data = key.toUtf8();
    data.append(salt.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

QString RunGuard::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tamvir/Quillaret.conf");
}

RunGuard::RunGuard(const QString& key, const QString& settingsFile)
    : m_key(platform::userScopedKey(key)), m_lockFile(lockPath(m_key, settingsFile))
{
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::isAnotherRunning()
{
    if (m_fd >= 0) {
        return false;
    }
    const int fd = ::open(QFile::encodeName(m_lockFile).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false; // no lock file: nobody ever ran here
    }
    const bool taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

bool RunGuard::tryToRun()
{
    if (m_fd >= 0) {
        return true;
    }
    // Never follows a link and never waits: whatever else stands there refuses the start
    // rather than hang it.
    const int fd = ::open(QFile::encodeName(m_lockFile).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A guard that cannot be set up must not keep the program from starting at all.
        qCWarning(lcGlobal).noquote() << QStringLiteral("cannot open the instance lock %1: %2")
                                             .arg(m_lockFile, errnoText(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void RunGuard::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace global
