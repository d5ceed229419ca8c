// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/database.h"
#include "geo/location.h"
#include "geo/locationlist.h"
#include "common/tasktracker.h"

#include <mutex>
#include <QObject>
#include <QVector>

#include <atomic>

namespace geo {

// The QML singleton "Geo": the location database, the searches by name and by coordinates
// (on the global pool, results by signal), and the current location kept in the settings.
class Object : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Location location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(QString storedCountry READ storedCountry NOTIFY storedCountryChanged)
    Q_PROPERTY(QString storedRegion READ storedRegion NOTIFY storedRegionChanged)
    Q_PROPERTY(QString storedName READ storedName NOTIFY storedNameChanged)
    Q_PROPERTY(double storedLongitude READ storedLongitude NOTIFY storedLongitudeChanged)
    Q_PROPERTY(double storedLatitude READ storedLatitude NOTIFY storedLatitudeChanged)
public:
    // Reads the database under Global()'s resource path, then restores the stored location.
    explicit Object(QObject* parent = nullptr);
    ~Object() override;

    // Meta-types "Location" and "geo::Location", the QML type LocationList and the singleton
    // Geo (module "Geo" 1.0), which the QML engine owns.
    static void registerTypes();
    // The meta-types alone, for users without QML (the command line tool, tests).
    static void registerMetaTypes();

    const Database& database() const { return m_database; }
    bool locationExists(const QString& name, const QString& region, const QString& country) const;

    Location location() const;
    // Takes only a city of the database whose names differ from the current ones.
    void setLocation(const Location& location);

    // The stored values, read from the settings on every call.
    QString storedCountry() const;
    QString storedRegion() const;
    QString storedName() const;
    double storedLongitude() const;
    double storedLatitude() const;

signals:
    void locationChanged(Location location);
    void storedCountryChanged(QString storedCountry);
    void storedRegionChanged(QString storedRegion);
    void storedNameChanged(QString storedName);
    void storedLongitudeChanged(double storedLongitude);
    void storedLatitudeChanged(double storedLatitude);
    // Emitted on a pool thread; the list lives on the GUI thread and QML's collector owns it.
    void searchCompleted(LocationList* locationList);
    void searchCoordsCompleted(Location near);

public:
    // Picks entry `index` of the last name-search result; out of range changes nothing.
    Q_INVOKABLE void setLocationIndex(int index);
    Q_INVOKABLE void search(const QString& searchString);
    Q_INVOKABLE void searchCoords(double longitude, double latitude);
    Q_INVOKABLE void clearLocation();
    // A custom place ("Custom city"); the other coordinate is kept. A value that is not a
    // finite number (an unreadable field) changes nothing.
    Q_INVOKABLE void setLongitude(double value);
    Q_INVOKABLE void setLatitude(double value);

private:
    void searchAsync(const QString& lookup, const Location& current);
    void searchCoordsAsync(double longitude, double latitude);
    void restoreLocation();
    void setCustom(double longitude, double latitude);
    void storeLocation();

    Location m_location; // read and written on the GUI thread only
    Database m_database; // read-only after construction
    mutable std::mutex m_resultMutex; // m_searchResult, held only to copy it
    QVector<Location> m_searchResult;
    std::atomic<bool> m_stop{false};
    quillaret::TaskTracker m_tasks;
    // One search at a time, so results arrive in the order asked for; of the name searches
    // and of the coordinate searches only the newest waiting one is kept: the last list
    // received answers the last text typed, the last city the last point.
    quillaret::SerialQueue m_searches{m_tasks};
};

} // namespace geo
