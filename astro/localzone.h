// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QtGlobal>

class QTimeZone;

namespace astro {
namespace localzone {

// The system time zone's offsets, read from the C library once per year asked for and kept:
// a conversion is then a lookup, in every year, with no call into the C library (which, with
// TZ unset, looks at /etc/localtime again on every conversion) and no parsing of the zone's
// rule for the future (which Qt repeats on every conversion after 2037).

// The UTC offset in seconds at a UTC instant (seconds since the epoch).
int offsetAt(qint64 utcSeconds);

// The UTC instant of a local wall-clock time (its fields read as UTC seconds since the epoch),
// when exactly one exists; false where the clocks skip it or pass it twice.
bool utcFromLocal(qint64 wallSeconds, qint64& utcSeconds);

// Follows changes of the system zone: /etc/localtime replaced while the program runs (with TZ
// unset) drops what was read. Call once on the application's thread; later calls do nothing.
void watchSystemZone();

// Drops what was read; the next conversion reads the zone again.
void reset();

// A copy of the system zone as Qt reads it (renewed by reset).
QTimeZone systemZone();

} // namespace localzone
} // namespace astro
