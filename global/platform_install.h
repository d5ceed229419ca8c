// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The steps both installers share. Nothing here goes through a shell: a path with blanks or
// quotes stays one argument.
namespace global::platform::install {

// Runs program with its arguments and waits. True only when it ran and ended with status 0;
// otherwise *error names the program and what went wrong.
bool run(const QString& program, const QStringList& arguments, QString* error,
         int timeoutMs = 10 * 60 * 1000);

// Moves each item (a path relative to the roots) from newRoot to targetRoot by renames; an item
// already in targetRoot is first renamed into backupRoot. All three roots must lie on one file
// system. On failure every rename done so far is undone, so targetRoot is as it was.
bool swapIn(const QString& newRoot, const QString& targetRoot, const QString& backupRoot,
            const QStringList& items, QString* error);

} // namespace global::platform::install
