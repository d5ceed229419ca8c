// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QString>
#include <QVector3D>

namespace geo {

// One place on Earth: a city of the database, a place given by its coordinates ("Custom
// city"), or the empty record.
class Location
{
    Q_GADGET
    Q_PROPERTY(double longitude READ longitude CONSTANT)
    Q_PROPERTY(double latitude READ latitude CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString region READ region CONSTANT)
    Q_PROPERTY(QString country READ country CONSTANT)
    Q_PROPERTY(QVector3D vector READ vector CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString shortName READ shortName CONSTANT)
public:
    Location() = default;
    Location(double longitude, double latitude, const QString& name = {},
             const QString& region = {}, const QString& country = {});

    // What a coordinate search gives when no city is near enough.
    static Location none();

    double longitude() const { return m_longitude; }
    double latitude() const { return m_latitude; }
    const QString& name() const { return m_name; }
    const QString& region() const { return m_region; }
    const QString& country() const { return m_country; }
    // The observer triple the calculation takes: the window hands it over in single precision.
    QVector3D vector() const;
    // "Name, Region, Country", leaving out the empty ones: how the program names a place.
    QString displayName() const;
    // "Name, Country" or "Name", empty without a name: the place as an exported event names it.
    QString shortName() const;
    // Whether both name the same place: name, region and country equal in any case. Two
    // records with the same names are one place to the user, whatever their coordinates.
    bool sameNames(const Location& other) const;

    bool operator==(const Location& other) const;
    bool operator!=(const Location& other) const { return !(*this == other); }

private:
    double m_longitude = 0.0;
    double m_latitude = 0.0;
    QString m_name;
    QString m_region;
    QString m_country;
};

// Registers the meta-types "Location" and "geo::Location", which signals carry across threads.
void registerLocationMetaTypes();

} // namespace geo

// Its members are implicitly shared strings and doubles, so containers may move it bytewise.
Q_DECLARE_TYPEINFO(geo::Location, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(geo::Location)
