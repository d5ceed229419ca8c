// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/location.h"

#include <QByteArray>
#include <QString>

namespace geo {

class Database;

// Where the system keeps its zone tables.
inline constexpr char ZoneTableFolder[] = "/usr/share/zoneinfo/";

// Where a time zone lies, from the time-zone database's zone table: the zone's country code
// and the coordinates of its main city.
struct ZonePlace
{
    QString country; // ISO 3166 code, empty when the zone is not in the table
    double longitude = 0.0;
    double latitude = 0.0;
};

// Looks the zone up in folder + "zone.tab", then in folder + "zone1970.tab".
ZonePlace zonePlace(const QByteArray& zoneId, const QString& folder);

// The same for the zone the system runs in.
ZonePlace systemZonePlace();

// The city of our database that stands for the zone: in the zone's country, the one named
// like the zone's city (accents ignored) nearest to the zone's point, or else the city
// nearest to it. An empty Location when the zone, its country or any city there is unknown.
Location homeZoneLocation(const Database& database, const QByteArray& zoneId,
                          const QString& folder = QLatin1String(ZoneTableFolder));

// The same for the zone the system runs in.
Location systemZoneLocation(const Database& database);

} // namespace geo
