// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/packagearchive.h"

#include "global/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace global::package {

namespace {

// Lets Reader free the libarchive handle on every return path, including each early error return.
struct ArchiveDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ArchiveDeleter>;

Reader openArchive(const QString& path, QString* error)
{
    // Only gzip and tar are enabled, so other compressions or formats fail at open or at the first
    // header.
    Reader reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 64 * 1024) !=
        ARCHIVE_OK) {
        *error = QStringLiteral("not a package: %1")
                     .arg(QString::fromLocal8Bit(archive_error_string(reader.get())));
        // An empty Reader tells callers the open failed; the reason is already in *error.
        return {};
    }
    return reader;
}

QString archiveError(archive* reader)
{
    // archive_error_string can return null when no message was set, hence the fallback text.
    const char* text = archive_error_string(reader);
    return QStringLiteral("not a package: %1")
        .arg(text ? QString::fromLocal8Bit(text) : QStringLiteral("unreadable"));
}

// The member's path as it will lie under the prefix, or empty when it may not be there.
QString memberPath(archive_entry* entry)
{
    // Leading "./" and trailing slashes are stripped, so "./bin/quillaret/" becomes
    // "bin/quillaret". An absolute path, or any empty, "." or ".." part, yields empty: "/etc/x",
    // "a//b" and "a/../b" are all refused.
    const char* raw = archive_entry_pathname(entry);
    if (!raw) {
        return {};
    }
    QString path = QFile::decodeName(raw);
    while (path.startsWith(QLatin1String("./"))) {
        path.remove(0, 2);
    }
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) {
        return {};
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return {};
        }
    }
    return path;
}

// Walks the headers; calls visit(entry, path) for each member that passed the checks.
template <typename Visit>
QString walk(archive* reader, const QString& archivePath, const Limits& limits, Visit visit)
{
    const qint64 archiveSize = QFileInfo(archivePath).size();
    // The limit is the smaller of the two bounds. A 1 MiB archive at ratio 20 gets 20 MiB; a 50
    // MiB archive would get 1000 MiB, which total caps at 256 MiB.
    const qint64 maxBytes = qMin(limits.total, archiveSize * limits.ratio);
    qint64 bytes = 0;
    int files = 0;
    QSet<QString> seen;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // ARCHIVE_WARN is treated like OK; any worse status ends the walk with the library's
        // message.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            return archiveError(reader);
        }
        const char* name = archive_entry_pathname(entry);
        const QString shown = name ? QFile::decodeName(name) : QStringLiteral("(no name)");
        const mode_t type = archive_entry_filetype(entry);
        // The archive's own top folder ("./") names the prefix itself.
        if (type == AE_IFDIR && (shown == QLatin1String(".") || shown == QLatin1String("./"))) {
            continue;
        }
        const QString path = memberPath(entry);
        if (path.isEmpty()) {
            return QStringLiteral("member '%1' lies outside the installation").arg(shown);
        }
        // Link names are checked as well as the file type, so a hard link typed as a regular file
        // is refused too.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR)) {
            return QStringLiteral("member '%1' is neither a file nor a folder").arg(shown);
        }
        // Refusing a duplicate path keeps one member from replacing another. The set also feeds
        // the presence checks after the loop.
        if (seen.contains(path)) {
            return QStringLiteral("member '%1' comes twice").arg(shown);
        }
        seen.insert(path);
        if (++files > limits.files) {
            return QStringLiteral("more than %1 members").arg(limits.files);
        }
        if (type == AE_IFREG) {
            // The size comes from the header, before any data is read. A negative, unknown size is
            // refused at once rather than trusted later.
            const qint64 size = archive_entry_size(entry);
            bytes += qMax<qint64>(size, 0);
            if (size < 0 || bytes > maxBytes) {
                return QStringLiteral("unpacks to more than %1 bytes").arg(maxBytes);
            }
        }
        // visit runs only for a member that passed every check above; an error from it ends the
        // walk.
        const QString error = visit(entry, path);
        if (!error.isEmpty()) {
            return error;
        }
    }
    // Presence can only be judged once every header has been read.
    for (const QString& required : requiredFiles()) {
        if (!seen.contains(required)) {
            return QStringLiteral("the package has no '%1'").arg(required);
        }
    }
    bool hasFolder = false;
    for (const QString& path : qAsConst(seen)) {
        // Only a member below the folder counts: "share/quillaret/res" alone fails, while
        // "share/quillaret/res/x" passes.
        hasFolder = hasFolder || path.startsWith(requiredFolder() + QLatin1Char('/'));
    }
    if (!hasFolder) {
        return QStringLiteral("the package has no '%1'").arg(requiredFolder());
    }
    return {};
}

// Copies the member's data into a new file; refuses anything that is already there.
QString writeMember(archive* reader, const QString& target, int mode, const std::atomic<bool>* stop)
{
    // O_EXCL and O_NOFOLLOW make an existing file or link at target fail the open rather than be
    // written through.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return QStringLiteral("cannot create '%1': %2").arg(target, errnoText(errno));
    }
    QString error;
    char buffer[64 * 1024];
    for (;;) {
        // stop is checked once per block, so a stop takes effect within one 64 KiB read; the
        // partial file stays behind.
        if (stop && stop->load()) {
            error = QStringLiteral("stopped");
            break;
        }
        // Zero marks the end of this member's data.
        const la_ssize_t got = archive_read_data(reader, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            error = archiveError(reader);
            break;
        }
        if (!writeAll(fd, buffer, static_cast<qint64>(got))) {
            error = QStringLiteral("cannot write '%1': %2").arg(target, errnoText(errno));
            break;
        }
    }
    // The mode asked for at creation is narrowed by the umask; the installation needs it whole.
    if (error.isEmpty() && ::fchmod(fd, mode) != 0) {
        error = QStringLiteral("cannot set the mode of '%1': %2").arg(target, errnoText(errno));
    }
    // A close error is kept only when nothing failed before, so the first reason is the one
    // returned.
    if (::close(fd) != 0 && error.isEmpty()) {
        error = QStringLiteral("cannot write '%1': %2").arg(target, errnoText(errno));
    }
    return error;
}

} // namespace

QStringList requiredFiles()
{
    return {QStringLiteral("bin/quillaret"), QStringLiteral("bin/quillaret-cli")};
}

QString requiredFolder()
{
    return QStringLiteral("share/quillaret/res");
}

QString check(const QString& archivePath, const Limits& limits)
{
    QString error;
    Reader reader = openArchive(archivePath, &error);
    if (!reader) {
        return error;
    }
    // Skipping forces the data through decompression, so a member cut short is found here, before
    // unpack writes anything.
    return walk(reader.get(), archivePath, limits, [&](archive_entry*, const QString&) {
        // Reading the data through finds a member cut short.
        return archive_read_data_skip(reader.get()) == ARCHIVE_OK ? QString()
                                                                 : archiveError(reader.get());
    });
}

QString unpack(const QString& archivePath, const QString& destination, const Limits& limits,
               const std::atomic<bool>* stop)
{
    // A full dry pass runs first; libarchive reads forward only, so the archive is then opened
    // afresh for writing.
    QString error = check(archivePath, limits);
    if (!error.isEmpty()) {
        return error;
    }
    Reader reader = openArchive(archivePath, &error);
    if (!reader) {
        return error;
    }
    const QDir root(destination);
    return walk(reader.get(), archivePath, limits,
                [&](archive_entry* entry, const QString& path) -> QString {
                    const QString target = root.filePath(path);
                    // Parents are made even when the archive lists them late or not at all.
                    const QString parent = QFileInfo(target).path();
                    if (!makeFolders(parent)) {
                        return QStringLiteral("cannot create '%1': %2")
                            .arg(parent, errnoText(errno));
                    }
                    // makeFolders accepts a folder that already exists, for example one made
                    // earlier as a parent.
                    if (archive_entry_filetype(entry) == AE_IFDIR) {
                        return makeFolders(target) ? QString()
                                                   : QStringLiteral("cannot create '%1': %2")
                                                         .arg(target, errnoText(errno));
                    }
                    // Any execute bit gives 0755, otherwise 0644: 0700 becomes 0755 and 0640
                    // becomes 0644.
                    const int mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
                    return writeMember(reader.get(), target, mode, stop);
                });
}

} // namespace global::package
