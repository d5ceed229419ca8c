// SPDX-License-Identifier: AGPL-3.0-or-later
// Linked with -Wl,--wrap=...: every call of the wrapped library functions lands here first.
#include "bench/swecount.h"

#include <swephexp.h>

#include <atomic>

namespace {
// Counters shared by every thread that calls the library; each is atomic, so concurrent increments
// are not lost. calcCalls counts every swe_calc_ut call, while calcMoonCalls and calcSunCalls
// count only calls for those two bodies, so calc is at least their sum.
std::atomic<long> calcCalls{0};
std::atomic<long> calcMoonCalls{0};
std::atomic<long> calcSunCalls{0};
std::atomic<long> phenoCalls{0};
std::atomic<long> riseTransCalls{0};
std::atomic<long> ayanamsaCalls{0};
} // namespace

extern "C" {
// Under --wrap the linker binds these names to the library's own functions, so each wrapper can
// hand its call on.
int32 __real_swe_calc_ut(double, int32, int32, double*, char*);
int32 __real_swe_pheno_ut(double, int32, int32, double*, char*);
int32 __real_swe_rise_trans(double, int32, char*, int32, int32, double*, double, double, double*, char*);
int32 __real_swe_get_ayanamsa_ex_ut(double, int32, double*, char*);

int32 __wrap_swe_calc_ut(double jd, int32 body, int32 flags, double* values, char* error)
{
    // Counted before the body test, so a Moon or Sun call raises both calcCalls and its own
    // counter.
    ++calcCalls;
    if (body == SE_MOON) {
        ++calcMoonCalls;
    } else if (body == SE_SUN) {
        ++calcSunCalls;
    }
    // Arguments and result pass through unchanged, so the counted program computes as it would
    // without the wrapper.
    return __real_swe_calc_ut(jd, body, flags, values, error);
}

int32 __wrap_swe_pheno_ut(double jd, int32 body, int32 flags, double* attributes, char* error)
{
    ++phenoCalls;
    return __real_swe_pheno_ut(jd, body, flags, attributes, error);
}

int32 __wrap_swe_rise_trans(double jd, int32 body, char* star, int32 flags, int32 event,
                            double* geopos, double pressure, double temperature, double* times,
                            char* error)
{
    ++riseTransCalls;
    return __real_swe_rise_trans(jd, body, star, flags, event, geopos, pressure, temperature,
                                 times, error);
}

int32 __wrap_swe_get_ayanamsa_ex_ut(double jd, int32 flags, double* value, char* error)
{
    ++ayanamsaCalls;
    return __real_swe_get_ayanamsa_ex_ut(jd, flags, value, error);
}
}

// Each counter is loaded on its own, not all at one instant, so calls made meanwhile on other
// threads may show in some fields and not others. total() adds calc, pheno, riseTrans and ayanamsa
// only, since the Moon and Sun calls are already inside calc.
SweCounts sweCounts()
{
    SweCounts c;
    c.calc = calcCalls.load();
    c.calcMoon = calcMoonCalls.load();
    c.calcSun = calcSunCalls.load();
    c.pheno = phenoCalls.load();
    c.riseTrans = riseTransCalls.load();
    c.ayanamsa = ayanamsaCalls.load();
    return c;
}

// Zeroed counter by counter; call this between measured runs so each run's counts start at 0.
void resetSweCounts()
{
    calcCalls = 0;
    calcMoonCalls = 0;
    calcSunCalls = 0;
    phenoCalls = 0;
    riseTransCalls = 0;
    ayanamsaCalls = 0;
}
