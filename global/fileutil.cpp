// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/fileutil.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace global {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Loops because write() may take fewer bytes than asked, advancing data and size by what it took.
// EINTR means a signal came before anything was written, so it retries. Any other error returns
// false with errno left from write(). A size of zero returns true without any call.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool makeFolders(const QString& path)
{
    // cleanPath collapses repeated slashes and "." parts, so each '/' marks exactly one boundary.
    // For "/a//b/" the cleaned "/a/b" is tried as "/a", then "/a/b". Starting at 1 skips the root
    // slash of an absolute path.
    const QByteArray full = QFile::encodeName(QDir::cleanPath(path));
    for (int i = 1; i <= full.size(); ++i) {
        if (i < full.size() && full.at(i) != '/') {
            continue;
        }
        const QByteArray part = full.left(i);
        // mkdir is tried first; EEXIST is the only failure that can still be fine, so only then is
        // the part inspected.
        if (::mkdir(part.constData(), 0755) == 0) {
            continue;
        }
        if (errno != EEXIST) {
            return false;
        }
        struct stat info = {};
        // lstat rather than stat, so a link to a folder counts as no folder and stops the walk
        // with ENOTDIR.
        if (::lstat(part.constData(), &info) != 0) {
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

bool removeTree(const QString& path)
{
    // lstat so that a link is removed itself and its target is never entered; a path that is
    // already missing counts as removed.
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ::unlink(name.constData()) == 0 || errno == ENOENT;
    }
    // Our own folders only: make it enterable and writable before emptying it.
    ::chmod(name.constData(), 0700);
    bool ok = true;
    // If the folder cannot be opened, its children stay; rmdir then fails and the result is false.
    if (DIR* dir = ::opendir(name.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            // The call comes before "&& ok" so one failing child does not stop its siblings from
            // being removed.
            ok = removeTree(path + QLatin1Char('/') + QFile::decodeName(entry->d_name)) && ok;
        }
        ::closedir(dir);
    }
    return (::rmdir(name.constData()) == 0 || errno == ENOENT) && ok;
}

int openRegularFile(const QString& path, QString* error)
{
    // O_NONBLOCK lets opening a FIFO with no writer return at once instead of waiting.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText(errno);
        return -1;
    }
    struct stat info = {};
    // fstat checks the object that was actually opened, so a name replaced between a check and the
    // open cannot slip through.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return -1;
    }
    // Reads from a regular file never wait anyway; blocking mode keeps short reads away.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool isRegularFile(const QString& path)
{
    struct stat info = {};
    // Unlike openRegularFile, a FIFO here is only stat'ed, never opened, so nothing can block.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QByteArray readRegularFile(const QString& path, qint64 maxSize, QString* error)
{
    QString reason;
    const int fd = openRegularFile(path, &reason);
    QByteArray data;
    if (fd >= 0) {
        QFile file;
        // AutoCloseHandle hands the descriptor to QFile, which closes it; when the open fails, it
        // is closed by hand below.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            // One byte past the limit is asked for: getting maxSize + 1 bytes proves the file is
            // larger. With maxSize 10, an 11-byte file yields 11 bytes and is refused.
            data = file.read(maxSize + 1);
            if (data.size() > maxSize) {
                data = QByteArray();
                reason = QStringLiteral("larger than %1 bytes").arg(maxSize);
            } else if (data.isNull()) {
                // An empty file may read as a null array; an empty non-null one keeps null meaning
                // failure only.
                data = QByteArray("");
            }
        } else {
            ::close(fd);
            reason = file.errorString();
        }
    }
    if (error) {
        *error = reason;
    }
    return data;
}

void syncFolder(const QString& path)
{
    // O_DIRECTORY makes the open fail on anything but a folder; every failure is silently ignored.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace global
