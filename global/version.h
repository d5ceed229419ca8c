// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>

// Versions travel as "major.minor.patch" and as major*10000 + minor*100 + patch
// (the update server answers with the number). Minor and patch stay below 100.
namespace global {

QString version_string(int version);
// True for the numbers of real versions: major 0 to 999, minor and patch below 100, not all 0.
bool version_valid(int version);
// Parts that are missing or not numbers count as 0; a number too large for an int gives 0.
int version_number(const QString& version);

} // namespace global
