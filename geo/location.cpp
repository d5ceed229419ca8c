// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/location.h"

namespace geo {

Location::Location(double longitude, double latitude, const QString& name, const QString& region,
                   const QString& country)
    : m_longitude(longitude), m_latitude(latitude), m_name(name), m_region(region),
      m_country(country)
{
}

Location Location::none()
{
    return Location(360.0, 360.0);
}

QVector3D Location::vector() const
{
    return QVector3D(float(m_longitude), float(m_latitude), 0.0f);
}

bool Location::operator==(const Location& other) const
{
    return m_longitude == other.m_longitude && m_latitude == other.m_latitude &&
           m_name == other.m_name && m_region == other.m_region && m_country == other.m_country;
}

} // namespace geo
