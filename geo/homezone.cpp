// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/homezone.h"

#include "geo/database.h"

#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace geo {

namespace {

// "+DDMM", "+DDMMSS", "+DDDMM" or "+DDDMMSS" in degrees; NaN when malformed.
double angle(const QString& text, int degreeDigits)
{
    const int digits = text.size() - 1;
    if (digits != degreeDigits + 2 && digits != degreeDigits + 4) {
        return std::nan("");
    }
    bool ok = true;
    double value = 0.0;
    double unit = 1.0;
    for (int at = 1; at <= digits && ok; unit /= 60.0) {
        const int width = at == 1 ? degreeDigits : 2;
        value += text.mid(at, width).toInt(&ok) * unit;
        at += width;
    }
    if (!ok || (text[0] != QLatin1Char('+') && text[0] != QLatin1Char('-'))) {
        return std::nan("");
    }
    return text[0] == QLatin1Char('-') ? -value : value;
}

bool findIn(const QString& fileName, const QString& zone, ZonePlace* place)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 3 || fields[2] != zone) {
            continue;
        }
        // The coordinates: latitude, then longitude from its sign on.
        const QString& coordinates = fields[1];
        int split = 1;
        while (split < coordinates.size() && coordinates[split] != QLatin1Char('+') &&
               coordinates[split] != QLatin1Char('-')) {
            ++split;
        }
        if (split >= coordinates.size()) {
            return false;
        }
        const double latitude = angle(coordinates.left(split), 2);
        const double longitude = angle(coordinates.mid(split), 3);
        if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
            return false;
        }
        // zone1970.tab lists every country that uses the zone, the zone's own first.
        place->country = fields[0].section(QLatin1Char(','), 0, 0).toUpper();
        place->latitude = latitude;
        place->longitude = longitude;
        return true;
    }
    return false;
}

// The system's zone by its name. TZ may name the zone's file (":/usr/share/zoneinfo/Europe/Berlin",
// or a path relative to that folder); the zone's name is what follows the last "zoneinfo/".
QByteArray systemZoneId()
{
    QByteArray zoneId = QTimeZone::systemTimeZoneId();
    const QByteArray folder = QByteArrayLiteral("zoneinfo/");
    const int at = zoneId.lastIndexOf(folder);
    if (at >= 0) {
        zoneId = zoneId.mid(at + folder.size());
    }
    return zoneId;
}

} // namespace

ZonePlace systemZonePlace()
{
    return zonePlace(systemZoneId(), QLatin1String(ZoneTableFolder));
}

ZonePlace zonePlace(const QByteArray& zoneId, const QString& folder)
{
    ZonePlace place;
    const QString zone = QString::fromUtf8(zoneId);
    if (zone.isEmpty() || !findIn(folder + QStringLiteral("zone.tab"), zone, &place)) {
        if (!zone.isEmpty()) {
            findIn(folder + QStringLiteral("zone1970.tab"), zone, &place);
        }
    }
    return place;
}


Location homeZoneLocation(const Database& database, const QByteArray& zoneId,
                          const QString& folder)
{
    const ZonePlace place = zonePlace(zoneId, folder);
    const QString country = database.countryName(place.country);
    if (place.country.isEmpty() || country.isEmpty()) {
        return {};
    }
    // Lower case without accents: "São Paulo" and the zone's "Sao_Paulo" meet as "sao paulo".
    QString zoneCity = QString::fromUtf8(zoneId).section(QLatin1Char('/'), -1);
    const QByteArray folded = Database::fold(zoneCity.replace(QLatin1Char('_'), QLatin1Char(' ')));
    const std::string_view zoneName(folded.constData(), size_t(folded.size()));

    int best = -1;
    bool bestNamed = false;
    double bestDistance = std::numeric_limits<double>::max();
    for (int rank = 0; rank < database.size(); ++rank) {
        if (database.countryOf(rank) != country) {
            continue;
        }
        const bool named = database.foldedNameOf(rank) == zoneName;
        const double distance = std::abs(database.latitudeOf(rank) - place.latitude) +
                                std::abs(database.longitudeOf(rank) - place.longitude);
        // A city named like the zone beats any other; among equals the nearer one wins, and of
        // those the more populous.
        if ((named && !bestNamed) || (named == bestNamed && distance < bestDistance)) {
            best = rank;
            bestNamed = named;
            bestDistance = distance;
        }
    }
    return best >= 0 ? database.city(best) : Location();
}

Location systemZoneLocation(const Database& database)
{
    return homeZoneLocation(database, systemZoneId());
}

} // namespace geo
