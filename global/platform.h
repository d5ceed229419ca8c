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

} // namespace global::platform
