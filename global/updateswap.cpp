// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/updateswap.h"

#include "global/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace global::updateswap {

namespace {

// A journal counts as committed only if it begins with this header and ends with this end line; a
// write that stopped midway lacks the end line.
const QByteArray journalHeader("quillaret-update-journal 1\n");
const QByteArray journalEnd("end\n");

QString journalPath(const QString& root)
{
    return workFolder(root) + QStringLiteral("/journal");
}

QString oldFolder(const QString& root)
{
    return workFolder(root) + QStringLiteral("/old");
}

QByteArray path8(const QString& path)
{
    return QFile::encodeName(path);
}

bool exists(const QString& path)
{
    // lstat() does not follow symbolic links, so a dangling link still counts as existing.
    struct stat info = {};
    return ::lstat(path8(path).constData(), &info) == 0;
}

bool isFolder(const QString& path)
{
    struct stat info = {};
    return ::lstat(path8(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool fail(QString* error, const QString& what, const QString& path)
{
    *error = QStringLiteral("%1 '%2': %3").arg(what, path, errnoText(errno));
    return false;
}

// An item named in a journal must stay inside the tree.
bool validItem(const QString& item)
{
    // Rejects empty and absolute names and any empty, "." or ".." part: "a//b", "bin/" and
    // "bin/../x" are all refused.
    if (item.isEmpty() || item.startsWith(QLatin1Char('/'))) {
        return false;
    }
    const QStringList parts = item.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

bool writeJournal(const QString& root, const QStringList& items, QString* error)
{
    QByteArray text = journalHeader;
    for (const QString& item : items) {
        text += QFile::encodeName(item) + '\n';
    }
    text += journalEnd;
    const QString temporary = journalPath(root) + QStringLiteral(".new");
    // The journal is written to "journal.new" and then renamed, so "journal" is either absent or
    // whole. O_NOFOLLOW makes the open fail if that path is a symbolic link.
    const int fd = ::open(path8(temporary).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(error, QStringLiteral("cannot write"), temporary);
    }
    const bool written = writeAll(fd, text.constData(), text.size()) && ::fsync(fd) == 0;
    // close() may change errno, so the write's error is kept for the message.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        errno = savedErrno;
        return fail(error, QStringLiteral("cannot write"), temporary);
    }
    // The new files must be on the disk before the journal that points at them.
    ::sync();
    if (std::rename(path8(temporary).constData(), path8(journalPath(root)).constData()) != 0) {
        return fail(error, QStringLiteral("cannot write"), journalPath(root));
    }
    // Flushing the folder makes the rename itself last across a crash.
    syncFolder(workFolder(root));
    return true;
}

// The items of a committed journal; false when there is none or it is not whole.
bool readJournal(const QString& root, QStringList* items)
{
    // Reading is capped at 1 MiB.
    const QByteArray text = readRegularFile(journalPath(root), 1024 * 1024);
    if (!text.startsWith(journalHeader) || !text.endsWith(journalEnd)) {
        return false;
    }
    // Keeps only the text between the header and the end line. "bin/a\n" splits into "bin/a" and
    // an empty last line, which the loop skips.
    const QList<QByteArray> lines =
        text.mid(journalHeader.size(), text.size() - journalHeader.size() - journalEnd.size())
            .split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) {
            continue;
        }
        const QString item = QFile::decodeName(line);
        // One bad item rejects the whole journal, and recover() then discards the install as
        // undecided.
        if (!validItem(item)) {
            return false;
        }
        items->append(item);
    }
    return true;
}

// One item's move, from any state an earlier interrupted run may have left it in.
bool moveIn(const QString& root, const QString& item, QString* error)
{
    const QString source = newFolder(root) + QLatin1Char('/') + item;
    const QString target = root + QLatin1Char('/') + item;
    const QString backup = oldFolder(root) + QLatin1Char('/') + item;
    // If the source is gone, an earlier run already moved it in; this is what lets a roll-forward
    // be repeated.
    if (!exists(source)) {
        return true; // already moved
    }
    if (!makeFolders(QFileInfo(target).path())) {
        return fail(error, QStringLiteral("cannot create"), QFileInfo(target).path());
    }
    if (!makeFolders(QFileInfo(backup).path())) {
        return fail(error, QStringLiteral("cannot create"), QFileInfo(backup).path());
    }
    // If a backup already exists, an earlier run set the old copy aside, and it is not touched
    // again.
    if (exists(target) && !exists(backup)) {
        // A file keeps its path while the old copy is set aside; a folder cannot be replaced by
        // a rename, so it moves aside first.
        const bool kept = !isFolder(target) &&
                          ::link(path8(target).constData(), path8(backup).constData()) == 0;
        if (!kept &&
            std::rename(path8(target).constData(), path8(backup).constData()) != 0) {
            return fail(error, QStringLiteral("cannot move aside"), target);
        }
    }
    // Renaming onto an existing file replaces it in one step. A folder target has already been
    // moved aside, so the path is free.
    if (std::rename(path8(source).constData(), path8(target).constData()) != 0) {
        return fail(error, QStringLiteral("cannot move in"), target);
    }
    return true;
}

bool rollForward(const QString& root, const QStringList& items, QString* error)
{
    // Stops at the first failure with the journal still in place, so recover() can carry on from
    // there.
    for (const QString& item : items) {
        if (!moveIn(root, item, error)) {
            return false;
        }
    }
    // The moved items must be on disk before the journal goes, or a crash could lose the swap with
    // no journal left to redo it.
    syncFolder(root);
    // Once the journal is gone, what remains of the work folder is only to be removed.
    if (::unlink(path8(journalPath(root)).constData()) != 0 && errno != ENOENT) {
        return fail(error, QStringLiteral("cannot remove"), journalPath(root));
    }
    syncFolder(workFolder(root));
    // This also removes old/ with the previous version's copies, and anything left in new/.
    if (!removeTree(workFolder(root))) {
        return fail(error, QStringLiteral("cannot remove"), workFolder(root));
    }
    return true;
}

} // namespace

QString workFolder(const QString& root)
{
    return root + QStringLiteral("/.quillaret-update");
}

QString newFolder(const QString& root)
{
    return workFolder(root) + QStringLiteral("/new");
}

Lock::Lock(const QString& root)
{
    // Not held when root cannot be opened, or when another open file description holds the flock;
    // LOCK_NB makes the constructor return at once instead of waiting.
    m_fd = ::open(path8(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

Lock::~Lock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool prepare(const QString& root, QString* error)
{
    // Removes any earlier work folder, a committed journal included.
    if (!removeTree(workFolder(root))) {
        return fail(error, QStringLiteral("cannot remove"), workFolder(root));
    }
    if (::mkdir(path8(workFolder(root)).constData(), 0700) != 0) {
        // A failure to create the work folder is reported against root, since the usual cause is
        // that root cannot be written to.
        return fail(error, QStringLiteral("cannot write to"), root);
    }
    if (::mkdir(path8(newFolder(root)).constData(), 0755) != 0) {
        return fail(error, QStringLiteral("cannot create"), newFolder(root));
    }
    return true;
}

QStringList items(const QString& root)
{
    const QString base = newFolder(root);
    QStringList found;
    // Walks breadth-first from the empty relative path, i.e. the top of new/.
    QStringList folders{QString()};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const QDir dir(base + QLatin1Char('/') + folder);
        const auto entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString path =
                folder.isEmpty() ? entry.fileName() : folder + QLatin1Char('/') + entry.fileName();
            // A symbolic link to a folder, and share/quillaret as a whole, become single items
            // instead of being walked into.
            if (entry.isDir() && !entry.isSymLink() && path != QLatin1String("share/quillaret")) {
                folders.append(path);
            } else {
                found.append(path);
            }
        }
    }
    // The programs last: until they are in, the old ones keep starting (and finish the swap).
    std::stable_sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        // a comes before b only when a is outside bin/ and b is inside it; the stable sort keeps
        // name order otherwise. ["bin/q", "lib/x", "share/quillaret"] becomes ["lib/x",
        // "share/quillaret", "bin/q"].
        return !a.startsWith(QLatin1String("bin/")) && b.startsWith(QLatin1String("bin/"));
    });
    return found;
}

bool commit(const QString& root, const QStringList& items, QString* error)
{
    // If the journal cannot be written, nothing has moved, and the next recover() discards the
    // work folder.
    return writeJournal(root, items, error) && rollForward(root, items, error);
}

Outcome recover(const QString& root, QString* error)
{
    // Work folders of older versions carried a random suffix and were never finished.
    const QStringList older = QDir(root).entryList({QStringLiteral(".quillaret-update-??????")},
                                                   QDir::AllEntries | QDir::Hidden);
    for (const QString& name : older) {
        // Failures to remove these are ignored.
        removeTree(root + QLatin1Char('/') + name);
    }
    // Checked before the lock, so a start with nothing to recover never takes it.
    if (!exists(workFolder(root))) {
        return Outcome::Nothing;
    }
    // The lock is held until the function returns, across both the roll-forward and the removal.
    const Lock lock(root);
    if (!lock.isHeld()) {
        return Outcome::Busy;
    }
    QStringList journal;
    if (readJournal(root, &journal)) {
        return rollForward(root, journal, error) ? Outcome::Finished : Outcome::Failed;
    }
    // No whole journal means the swap was never decided, so the work folder is simply removed.
    if (!removeTree(workFolder(root))) {
        fail(error, QStringLiteral("cannot remove"), workFolder(root));
        return Outcome::Failed;
    }
    return Outcome::Discarded;
}

} // namespace global::updateswap
