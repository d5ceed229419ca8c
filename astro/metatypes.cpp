// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/metatypes.h"

#include "astro/calendarmodel.h"
#include "astro/ephemeris.h"
#include "astro/types.h"

#include <QMetaType>

namespace astro {

namespace {

// Registers T under both spellings, so a queued connection finds the type whether its signal
// signature names it qualified, as astro::Planet, or bare, as Planet.
template <typename T>
void registerValueType(const char* shortName, const char* qualifiedName)
{
    qRegisterMetaType<T>(qualifiedName);
    qRegisterMetaType<T>(shortName);
}

} // namespace

void registerMetaTypes()
{
    registerValueType<Planet>("Planet", "astro::Planet");
    registerValueType<Position>("Position", "astro::Position");
    registerValueType<Phenomena>("Phenomena", "astro::Phenomena");
    registerValueType<VoidOfCourse>("VoidOfCourse", "astro::VoidOfCourse");
    registerValueType<CalculationMethod>("CalculationMethod", "astro::CalculationMethod");
    registerValueType<CalendarEntry>("CalendarEntry", "astro::CalendarEntry");
    // Only the pointer spelling is registered: a queued signal carrying an Ephemeris passes the
    // pointer value, so the record has to outlive the delivery.
    qRegisterMetaType<Ephemeris*>("Ephemeris*");
}

} // namespace astro
