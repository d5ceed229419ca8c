// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/locationlist.h"

namespace geo {

LocationList::LocationList(QObject* parent) : QObject(parent) {}

LocationList::LocationList(const QVector<Location>& locations, QObject* parent)
    : QObject(parent), m_locations(locations)
{
}

Location LocationList::at(int i) const
{
    // QVector::value returns a default-constructed, empty Location for any index outside the
    // vector, so no separate bounds check is needed.
    return m_locations.value(i);
}

} // namespace geo
