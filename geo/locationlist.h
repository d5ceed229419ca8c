// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/location.h"

#include <QObject>
#include <QVector>

namespace geo {

// A name search's result as QML receives it.
class LocationList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int length READ length CONSTANT)
public:
    explicit LocationList(QObject* parent = nullptr);
    explicit LocationList(const QVector<Location>& locations, QObject* parent = nullptr);

    int length() const { return m_locations.size(); }
    // An empty record outside 0 to length - 1, so a stale index from QML reads nothing.
    Q_INVOKABLE geo::Location at(int i) const;

    const QVector<Location>& locations() const { return m_locations; }

private:
    const QVector<Location> m_locations;
};

} // namespace geo
