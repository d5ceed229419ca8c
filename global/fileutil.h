// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Small file-system steps that neither block on odd files nor follow links where that matters.
namespace global {

// strerror's text for the error number, e.g. "No space left on device".
QString errnoText(int error);

// Writes all of data to fd, retrying short writes; false with errno set otherwise.
bool writeAll(int fd, const char* data, qint64 size);

// Creates path and its missing parents with mode 0755; an existing part must be a real folder,
// not a link. False with errno set otherwise.
bool makeFolders(const QString& path);

// Removes path and everything below it without following links. True when nothing is left.
bool removeTree(const QString& path);

// Opens path for reading only when it is a regular file: the open itself never waits (a FIFO
// or device would), and what was opened is checked, not the name. Returns the descriptor or
// -1 with *error set.
int openRegularFile(const QString& path, QString* error);

// True when path names a regular file (links followed), without opening it.
bool isRegularFile(const QString& path);

// Reads a regular file whole, up to maxSize bytes; a null array when it is not one, cannot be
// read or is larger.
QByteArray readRegularFile(const QString& path, qint64 maxSize, QString* error = nullptr);

// Flushes the folder's entries (a rename or unlink in it) to the disk.
void syncFolder(const QString& path);

} // namespace global
