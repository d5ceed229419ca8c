// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

class JsonWriter;
namespace astro {
class Ephemeris;
class Position;
} // namespace astro

// Writes a record's properties as keys of the open object, in declaration order.
void writeEphemerisFields(JsonWriter& json, const astro::Ephemeris& record);
// The same as an object of its own.
void writeEphemeris(JsonWriter& json, const astro::Ephemeris& record);
// The observer as the calculation holds it (single precision, as the window sets it).
void writeObserver(JsonWriter& json, const astro::Position& observer);
