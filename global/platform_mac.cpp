// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/platform.h"

namespace global::platform {

QString name()
{
    return QStringLiteral("mac");
}

QString userScopedKey(const QString& key)
{
    // The lock is per user session on macOS already.
    return key;
}

QString resourcePath(const QString& executableDir)
{
    return bundleResourcePath(executableDir);
}

} // namespace global::platform
