// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/platform.h"

#include <unistd.h>

namespace global::platform {

QString name()
{
    return QStringLiteral("linux");
}

QString userScopedKey(const QString& key)
{
    return key + QStringLiteral("_uid") + QString::number(::getuid());
}

QString resourcePath(const QString& executableDir)
{
    return prefixResourcePath(executableDir);
}

} // namespace global::platform
