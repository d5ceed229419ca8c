// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// Reading an update package (a gzip-compressed tar archive) in this process, with every member
// weighed before anything is written.
namespace global::package {

struct Limits
{
    // Unpacked bytes at most: this many times the archive's own size, and never above total.
    qint64 ratio = 20;
    qint64 total = 256LL * 1024 * 1024;
    int files = 20000;
};

// The members an installation cannot do without, relative to its prefix.
QStringList requiredFiles();
QString requiredFolder();

// Checks every member of archive: only regular files and folders, relative paths inside the
// tree without "." or ".." parts, no links, devices or FIFOs, no path twice, the limits kept,
// the required members present. Returns an empty string when all is well, else the reason.
QString check(const QString& archive, const Limits& limits = {});

// Checks archive, then unpacks it into destination (which must exist and be empty), files
// with mode 0755 or 0644 and folders 0755 whatever the archive says. Never follows a link
// and never overwrites. Gives up when stop becomes true. Empty on success, else the reason.
QString unpack(const QString& archive, const QString& destination, const Limits& limits = {},
               const std::atomic<bool>* stop = nullptr);

} // namespace global::package
