// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/database.h"
#include "geo/location.h"
#include "geo/locationlist.h"
#include "geo/locationstore.h"
#include "common/tasktracker.h"

#include <QObject>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

namespace geo {

// The QML singleton "Geo": the location database, read on the pool, and the searches by name
// and by coordinates (on the pool, results by signal). Searches asked before the database is
// read are answered once it is. The current location is the LocationStore's; its properties
// and setters are reachable here too, for QML that knows them under Geo.
class Object : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(Location location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(QString storedCountry READ storedCountry NOTIFY storedCountryChanged)
    Q_PROPERTY(QString storedRegion READ storedRegion NOTIFY storedRegionChanged)
    Q_PROPERTY(QString storedName READ storedName NOTIFY storedNameChanged)
    Q_PROPERTY(double storedLongitude READ storedLongitude NOTIFY storedLongitudeChanged)
    Q_PROPERTY(double storedLatitude READ storedLatitude NOTIFY storedLatitudeChanged)
public:
    // The database is read from folder + "countries.txt" and the rest, when asked: load(),
    // loadNow(), or the first search.
    Object(LocationStore& store, const QString& folder, QObject* parent = nullptr);
    ~Object() override;

    // Meta-types "Location" and "geo::Location", the QML type LocationList and the
    // singletons Geo and LocationStore (module "Geo" 1.0), which every QML engine is handed
    // and none owns.
    static void registerTypes(Object* geo, LocationStore* store);
    // The meta-types alone, for users without QML (the command line tool, tests).
    static void registerMetaTypes();

    // Starts reading the database on the pool, once.
    Q_INVOKABLE void load();
    // Reads it on this thread, when nothing was asked yet (the command line tool).
    void loadNow();
    // Whether the database is read; until then searches wait and cities are not taken.
    bool ready() const { return m_database != nullptr; }
    // The database once read, empty before.
    const Database& database() const;
    LocationStore& store() const { return m_store; }

    Location location() const { return m_store.location(); }
    void setLocation(const Location& location) { m_store.setLocation(location); }
    QString storedCountry() const { return m_store.storedCountry(); }
    QString storedRegion() const { return m_store.storedRegion(); }
    QString storedName() const { return m_store.storedName(); }
    double storedLongitude() const { return m_store.storedLongitude(); }
    double storedLatitude() const { return m_store.storedLatitude(); }

signals:
    void readyChanged(bool ready);
    // Emitted on a pool thread; the list lives on the GUI thread and QML's collector owns it.
    void searchCompleted(LocationList* locationList);
    void searchCoordsCompleted(Location near);
    // The store's, passed on.
    void locationChanged(Location location);
    void storedCountryChanged(QString storedCountry);
    void storedRegionChanged(QString storedRegion);
    void storedNameChanged(QString storedName);
    void storedLongitudeChanged(double storedLongitude);
    void storedLatitudeChanged(double storedLatitude);

public:
    // Picks entry `index` of the last name-search result; out of range changes nothing.
    Q_INVOKABLE void setLocationIndex(int index);
    Q_INVOKABLE void search(const QString& searchString);
    Q_INVOKABLE void searchCoords(double longitude, double latitude);
    Q_INVOKABLE void clearLocation() { m_store.clearLocation(); }
    Q_INVOKABLE void setLongitude(double value) { m_store.setLongitude(value); }
    Q_INVOKABLE void setLatitude(double value) { m_store.setLatitude(value); }

private:
    void adopt(std::shared_ptr<const Database> database);
    std::shared_ptr<const Database> loaded() const;
    void searchAsync(const QString& lookup, const Location& current);
    void searchCoordsAsync(double longitude, double latitude);

    LocationStore& m_store;
    const QString m_folder;
    bool m_loadAsked = false;                  // GUI thread
    std::shared_ptr<const Database> m_database; // GUI thread: set once read
    mutable std::mutex m_loadedMutex;           // m_loaded, for the workers
    std::shared_ptr<const Database> m_loaded;
    mutable std::mutex m_resultMutex; // m_searchResult, held only to copy it
    QVector<Location> m_searchResult;
    std::atomic<bool> m_stop{false};
    quillaret::TaskTracker m_tasks;
    // One job at a time, the database's reading first, so results arrive in the order asked
    // for; of the name searches and of the coordinate searches only the newest waiting one
    // is kept: the last list received answers the last text typed, the last city the last
    // point.
    quillaret::SerialQueue m_searches{m_tasks};
};

} // namespace geo
