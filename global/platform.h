// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>

// The one seam for what differs between the platforms; each has its own .cpp.
namespace global::platform {

// "mac", "linux" or "win".
QString name();

// The single-instance key as this platform needs it. On Linux the lock lives in the shared
// /tmp, so it carries the user id: two users of one machine each run their own copy.
QString userScopedKey(const QString& key);

// Where the data files lie, seen from the folder of the executable. Both layouts are
// plain functions so each can be checked on any machine; resourcePath picks this platform's.
// Neither is normalised, and both end with a slash.
QString bundleResourcePath(const QString& executableDir); // Contents/MacOS -> Contents/Resources
QString prefixResourcePath(const QString& executableDir); // <prefix>/bin -> <prefix>/share
QString resourcePath(const QString& executableDir);

// Hands memory the program has freed back to the system where the allocator keeps it (after a
// large object was built from many short-lived pieces on a worker thread).
void releaseFreeMemory();

// Installs a downloaded update package over the installation whose executable lies in
// executableDir: on macOS a disk image holding the bundle, on Linux our own package archive
// unpacked into the installation's prefix. True only when the new version is in place; on
// false the old installation is as it was (or, past the point of no return, the next start
// completes the new one) and *error says why. Gives up early once stop becomes true.
bool installUpdate(const QString& package, const QString& executableDir, QString* error,
                   const std::atomic<bool>* stop = nullptr);

// Run first thing in main(): completes or removes an install that was interrupted, and starts
// the program afresh when its files were replaced.
void finishInterruptedUpdate(char* argv[]);

} // namespace global::platform
