// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/location.h"

#include <QObject>
#include <QString>

#include <memory>

class QSettings;

namespace geo {

class Database;

// The QML singleton "LocationStore": the observer's place, kept in the settings (group
// "location"). It is restored from the settings at once, without the database, so the panel
// can start with it; once the database is read, a stored city takes the database's
// coordinates, and a first start takes the city of the system's time zone. Lives on the GUI
// thread and is used only there.
class LocationStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Location location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(QString storedCountry READ storedCountry NOTIFY storedCountryChanged)
    Q_PROPERTY(QString storedRegion READ storedRegion NOTIFY storedRegionChanged)
    Q_PROPERTY(QString storedName READ storedName NOTIFY storedNameChanged)
    Q_PROPERTY(double storedLongitude READ storedLongitude NOTIFY storedLongitudeChanged)
    Q_PROPERTY(double storedLatitude READ storedLatitude NOTIFY storedLatitudeChanged)
public:
    // Nothing is kept without settings.
    explicit LocationStore(QSettings* settings, QObject* parent = nullptr);
    ~LocationStore() override;

    // The database, once read: from now on cities are checked against it.
    void setDatabase(std::shared_ptr<const Database> database);

    Location location() const { return m_location; }
    // Takes only a city of the database whose names differ from the current ones; nothing
    // before the database is read.
    void setLocation(const Location& location);

    // The stored values, read from the settings on every call.
    QString storedCountry() const;
    QString storedRegion() const;
    QString storedName() const;
    double storedLongitude() const;
    double storedLatitude() const;

    Q_INVOKABLE void clearLocation();
    // A custom place ("Custom city"); the other coordinate is kept. A value that is not a
    // finite number (an unreadable field) or out of range changes nothing.
    Q_INVOKABLE void setLongitude(double value);
    Q_INVOKABLE void setLatitude(double value);

signals:
    void locationChanged(Location location);
    void storedCountryChanged(QString storedCountry);
    void storedRegionChanged(QString storedRegion);
    void storedNameChanged(QString storedName);
    void storedLongitudeChanged(double storedLongitude);
    void storedLatitudeChanged(double storedLatitude);

private:
    QVariant storedValue(const QString& key) const;
    double storedNumber(const QString& key, double limit) const;
    void restore();
    void setCustom(double longitude, double latitude);
    void storeLocation();

    QSettings* const m_settings;
    std::shared_ptr<const Database> m_database;
    Location m_location;
    // Nothing was stored at the start: the database will name the place of the time zone.
    bool m_firstStart = false;
    // The place was changed before the database came, which then leaves it alone.
    bool m_changed = false;
};

} // namespace geo
