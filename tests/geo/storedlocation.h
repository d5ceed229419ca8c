// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/location.h"
#include "global/object.h"

#include <QSettings>
#include <QVariant>

// The stored location in the test's own settings, written as the program writes it.
inline QSettings& settings()
{
    // Goes through the program's own settings object, so whatever a test writes is what the code
    // under test reads back.
    return *Global()->settings();
}

inline void clearStored()
{
    // Removing the group drops all five values at once.
    settings().remove(QStringLiteral("location"));
}

// Takes QVariants, so a test can store any value, or a null one, not only what a Location holds.
inline void store(const QVariant& name, const QVariant& region, const QVariant& country,
                  const QVariant& longitude, const QVariant& latitude)
{
    settings().beginGroup(QStringLiteral("location"));
    settings().setValue(QStringLiteral("name"), name);
    settings().setValue(QStringLiteral("region"), region);
    settings().setValue(QStringLiteral("country"), country);
    settings().setValue(QStringLiteral("longitude"), longitude);
    settings().setValue(QStringLiteral("latitude"), latitude);
    settings().endGroup();
}

inline void store(const geo::Location& l)
{
    store(l.name(), l.region(), l.country(), l.longitude(), l.latitude());
}
