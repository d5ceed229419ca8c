// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>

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

} // namespace global::platform
