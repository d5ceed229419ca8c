// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/object.h"

#include "geo/logging.h"
#include "global/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngine>

namespace geo {

namespace {

// A newer search of a kind replaces the one of that kind still waiting.
enum SearchKind { NameSearch, CoordinateSearch };

} // namespace

Object::Object(LocationStore& store, const QString& folder, QObject* parent)
    : QObject(parent), m_store(store), m_folder(folder)
{
    registerMetaTypes();
    connect(&m_store, &LocationStore::locationChanged, this, &Object::locationChanged);
    connect(&m_store, &LocationStore::storedCountryChanged, this, &Object::storedCountryChanged);
    connect(&m_store, &LocationStore::storedRegionChanged, this, &Object::storedRegionChanged);
    connect(&m_store, &LocationStore::storedNameChanged, this, &Object::storedNameChanged);
    connect(&m_store, &LocationStore::storedLongitudeChanged, this,
            &Object::storedLongitudeChanged);
    connect(&m_store, &LocationStore::storedLatitudeChanged, this,
            &Object::storedLatitudeChanged);

    // Work nobody will see must neither run nor keep the process alive at quit.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_stop = true;
            m_tasks.close();
        });
    }
}

Object::~Object()
{
    m_stop = true;
    m_tasks.closeAndWait();
}

void Object::registerMetaTypes()
{
    registerLocationMetaTypes();
    qRegisterMetaType<LocationList*>("LocationList*");
}

void Object::registerTypes(Object* geo, LocationStore* store)
{
    registerMetaTypes();
    qmlRegisterType<LocationList>("Geo", 1, 0, "LocationList");
    // Every engine (the window's, each QML test file's) is handed the same objects, which
    // their builder owns: an engine must never delete them.
    const auto handOut = [](QObject* object) {
        return [pointer = QPointer<QObject>(object)](QQmlEngine*, QJSEngine*) -> QObject* {
            if (pointer != nullptr) {
                QQmlEngine::setObjectOwnership(pointer.data(), QQmlEngine::CppOwnership);
            }
            return pointer.data();
        };
    };
    qmlRegisterSingletonType<Object>("Geo", 1, 0, "Geo", handOut(geo));
    qmlRegisterSingletonType<LocationStore>("Geo", 1, 0, "LocationStore", handOut(store));
}

const Database& Object::database() const
{
    static const Database empty;
    return m_database != nullptr ? *m_database : empty;
}

void Object::load()
{
    if (m_loadAsked) {
        return;
    }
    m_loadAsked = true;
    m_searches.post([this] {
        QElapsedTimer timer;
        timer.start();
        auto database = std::make_shared<Database>();
        database->load(m_folder, &m_stop);
        if (m_stop) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_loadedMutex);
            m_loaded = database;
        }
        qCDebug(lcGeo).noquote()
            << QStringLiteral("location database read in %1 ms").arg(timer.elapsed());
        // The reading's pieces are freed; the compact database is all that stays.
        global::platform::releaseFreeMemory();
        // Handed to the GUI thread's users; a queued call to an object already gone is
        // dropped with it.
        QMetaObject::invokeMethod(this, [this, database] { adopt(database); },
                                  Qt::QueuedConnection);
    });
}

void Object::loadNow()
{
    if (m_loadAsked) {
        return;
    }
    m_loadAsked = true;
    auto database = std::make_shared<Database>();
    database->load(m_folder);
    {
        std::lock_guard<std::mutex> lock(m_loadedMutex);
        m_loaded = database;
    }
    adopt(database);
}

void Object::adopt(std::shared_ptr<const Database> database)
{
    m_database = std::move(database);
    m_store.setDatabase(m_database);
    emit readyChanged(true);
}

std::shared_ptr<const Database> Object::loaded() const
{
    std::lock_guard<std::mutex> lock(m_loadedMutex);
    return m_loaded;
}

void Object::setLocationIndex(int index)
{
    Location chosen = m_store.location();
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        if (index >= 0 && index < m_searchResult.size()) {
            chosen = m_searchResult.at(index);
        }
    }
    m_store.setLocation(chosen);
}

void Object::search(const QString& searchString)
{
    load();
    // The worker gets the current location as it is now: a setter running meanwhile on this
    // thread cannot hand it a half-changed record.
    m_searches.post([this, lookup = searchString, current = m_store.location()] {
        searchAsync(lookup, current);
    }, NameSearch);
}

void Object::searchCoords(double longitude, double latitude)
{
    load();
    m_searches.post([this, longitude, latitude] { searchCoordsAsync(longitude, latitude); },
                    CoordinateSearch);
}

void Object::searchAsync(const QString& lookup, const Location& current)
{
    const std::shared_ptr<const Database> database = loaded();
    if (m_stop || database == nullptr) {
        return;
    }
    const QVector<Location> result = database->search(lookup, current, &m_stop);
    if (m_stop) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        m_searchResult = result;
    }
    auto* list = new LocationList(result);
    // QML reads the list on the GUI thread, and its collector frees it.
    if (auto* app = QCoreApplication::instance()) {
        list->moveToThread(app->thread());
    }
    QQmlEngine::setObjectOwnership(list, QQmlEngine::JavaScriptOwnership);
    emit searchCompleted(list);
}

void Object::searchCoordsAsync(double longitude, double latitude)
{
    const std::shared_ptr<const Database> database = loaded();
    if (m_stop || database == nullptr) {
        return;
    }
    emit searchCoordsCompleted(database->nearest(longitude, latitude));
}

} // namespace geo
