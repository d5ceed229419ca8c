// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/platform.h"

namespace global::platform {

// The macOS layout: from Contents/MacOS, two levels up into Contents/Resources.
QString bundleResourcePath(const QString& executableDir)
{
    // For '/A.app/Contents/MacOS' this gives '/A.app/Contents/MacOS/../Resources/res/'.
    return executableDir + QStringLiteral("/../Resources/res/");
}

QString prefixResourcePath(const QString& executableDir)
{
    // For '/usr/bin' this gives '/usr/bin/../share/quillaret/res/'.
    return executableDir + QStringLiteral("/../share/quillaret/res/");
}

} // namespace global::platform
