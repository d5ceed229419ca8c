// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDir>
#include <QString>

// The zone a test process was put in (CMake's quillaret_test_zone), by its IANA name; TZ itself
// names the kept rule file.
inline QString testZone()
{
    const QString zone = qEnvironmentVariable("QUILLARET_TEST_ZONE");
    return zone.isEmpty() ? qEnvironmentVariable("TZ") : zone;
}

// The TZ value that selects the kept rules of ZONE, for a process the test starts. The C library
// and Qt 5 both take a zone file relative to /usr/share/zoneinfo; Qt ignores TZDIR.
inline QString testZoneTz(const QString& zone)
{
    const QString kept = qEnvironmentVariable("QUILLARET_TEST_ZONEINFO");
    if (kept.isEmpty()) {
        return zone;
    }
    return QLatin1Char(':') +
           QDir(QStringLiteral("/usr/share/zoneinfo")).relativeFilePath(kept + QLatin1Char('/') + zone);
}
