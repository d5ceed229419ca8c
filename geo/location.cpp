// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/location.h"

#include <QStringList>

namespace geo {

Location::Location(double longitude, double latitude, const QString& name, const QString& region,
                   const QString& country)
    : m_longitude(longitude), m_latitude(latitude), m_name(name), m_region(region),
      m_country(country)
{
}

Location Location::none()
{
    // 360 lies outside both ±180 and ±90, so no real place has these coordinates, and operator==
    // can tell this empty-named record apart from any city.
    return Location(360.0, 360.0);
}

QVector3D Location::vector() const
{
    // Longitude goes in x and latitude in y, with z left at zero; narrowing to float keeps only
    // about seven significant digits of each coordinate.
    return QVector3D(float(m_longitude), float(m_latitude), 0.0f);
}

QString Location::displayName() const
{
    QStringList parts;
    // Example: name "Lyon", empty region, country "France" gives "Lyon, France".
    for (const QString* part : {&m_name, &m_region, &m_country}) {
        if (!part->isEmpty()) {
            parts << *part;
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString Location::shortName() const
{
    // An empty name gives an empty result even when a country is set.
    if (m_name.isEmpty() || m_country.isEmpty()) {
        return m_name;
    }
    return m_name + QStringLiteral(", ") + m_country;
}

bool Location::sameNames(const Location& other) const
{
    return m_name.compare(other.m_name, Qt::CaseInsensitive) == 0 &&
           m_region.compare(other.m_region, Qt::CaseInsensitive) == 0 &&
           m_country.compare(other.m_country, Qt::CaseInsensitive) == 0;
}

bool Location::operator==(const Location& other) const
{
    // Unlike sameNames, this compares the coordinates exactly and the names case-sensitively.
    return m_longitude == other.m_longitude && m_latitude == other.m_latitude &&
           m_name == other.m_name && m_region == other.m_region && m_country == other.m_country;
}

void registerLocationMetaTypes()
{
    // Both spellings are registered so that a type written either way resolves to Location.
    qRegisterMetaType<Location>("geo::Location");
    qRegisterMetaType<Location>("Location");
}

} // namespace geo
