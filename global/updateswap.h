// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Replacing an installation's files by a new version's so that any interruption ends whole.
//
// Everything happens under <root>/.quillaret-update: the new version is unpacked into new/,
// then a journal listing the items to replace is written and renamed into place; that rename
// decides the swap. Each item then moves in by renames (a file's old copy is first kept by a
// hard link, so the path never goes missing). An interruption before the journal leaves only
// the work folder, which the next start removes; after it, the next start rolls the swap
// forward from wherever it stopped. Each step can be repeated, so a second interruption
// during the roll-forward is no worse.
namespace global::updateswap {

QString workFolder(const QString& root);
QString newFolder(const QString& root);

// Holds an exclusive lock on root for its life, so only one process installs or recovers at a
// time; the kernel drops it when the process dies.
class Lock
{
public:
    explicit Lock(const QString& root);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Starts a fresh work folder (removing any left from before) with an empty new/ in it.
bool prepare(const QString& root, QString* error);

// The items of new/ an install moves into place: every file, but our data folder as a whole,
// so no mix of old and new data files remains.
QStringList items(const QString& root);

// Writes the journal for items and moves them in; removes the work folder at the end. Call
// with the lock held.
bool commit(const QString& root, const QStringList& items, QString* error);

enum class Outcome {
    Nothing,  // no work folder
    Discarded, // an install that had not decided was removed
    Finished, // an interrupted swap was rolled forward
    Busy,     // another process holds the lock
    Failed,   // something is left; *error says what
};

// Finishes or removes whatever an interrupted install left under root. Takes the lock itself.
Outcome recover(const QString& root, QString* error);

} // namespace global::updateswap
