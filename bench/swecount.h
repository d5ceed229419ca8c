// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Counts of ephemeris-library calls, taken by link-time wrappers in the benchmark build only.
struct SweCounts
{
    long calc = 0;
    long calcMoon = 0;
    long calcSun = 0;
    long pheno = 0;
    long riseTrans = 0;
    long ayanamsa = 0;
    long total() const { return calc + pheno + riseTrans + ayanamsa; }
};

SweCounts sweCounts();
void resetSweCounts();
