// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/object.h"

#include "geo/homezone.h"
#include "global/object.h"

#include <QCoreApplication>
#include <mutex>
#include <QQmlEngine>
#include <QSettings>

#include <cmath>

namespace geo {

namespace {

// A newer search of a kind replaces the one of that kind still waiting.
enum SearchKind { NameSearch, CoordinateSearch };

const QString settingsGroup = QStringLiteral("location");
const QString countryKey = QStringLiteral("country");
const QString regionKey = QStringLiteral("region");
const QString nameKey = QStringLiteral("name");
const QString longitudeKey = QStringLiteral("longitude");
const QString latitudeKey = QStringLiteral("latitude");

QVariant storedValue(const QString& key)
{
    QSettings* settings = Global()->settings();
    if (settings == nullptr) {
        return {};
    }
    settings->beginGroup(settingsGroup);
    const QVariant value = settings->value(key);
    settings->endGroup();
    return value;
}

// Stored degrees that do not read as a finite number within ±limit count as 0, the default:
// a hand-edited settings file must not put the observer off the Earth.
double storedNumber(const QString& key, double limit)
{
    const double value = storedValue(key).toDouble();
    return std::isfinite(value) && std::abs(value) <= limit ? value : 0.0;
}

bool sameNames(const Location& a, const Location& b)
{
    return a.country().compare(b.country(), Qt::CaseInsensitive) == 0 &&
           a.region().compare(b.region(), Qt::CaseInsensitive) == 0 &&
           a.name().compare(b.name(), Qt::CaseInsensitive) == 0;
}

} // namespace

Object::Object(QObject* parent) : QObject(parent)
{
    registerMetaTypes();
    m_database.load(Global()->resourcePath() + QStringLiteral("geo/"));
    restoreLocation();

    // Searches nobody will see must neither run nor keep the process alive at quit.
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
    qRegisterMetaType<Location>("geo::Location");
    qRegisterMetaType<Location>("Location");
    qRegisterMetaType<LocationList*>("LocationList*");
}

void Object::registerTypes()
{
    registerMetaTypes();
    qmlRegisterType<LocationList>("Geo", 1, 0, "LocationList");
    qmlRegisterSingletonType<Object>(
        "Geo", 1, 0, "Geo", [](QQmlEngine*, QJSEngine*) -> QObject* { return new Object(); });
}

bool Object::locationExists(const QString& name, const QString& region,
                            const QString& country) const
{
    return m_database.locationExists(name, region, country);
}

Location Object::location() const
{
    return m_location;
}

void Object::setLocation(const Location& location)
{
    if (sameNames(location, m_location)) {
        return;
    }
    // Custom places come through setLongitude and setLatitude only.
    if (!m_database.locationExists(location.name(), location.region(), location.country())) {
        return;
    }
    m_location = location;
    storeLocation();
    emit locationChanged(m_location);
}

QString Object::storedCountry() const
{
    return storedValue(countryKey).toString();
}

QString Object::storedRegion() const
{
    return storedValue(regionKey).toString();
}

QString Object::storedName() const
{
    return storedValue(nameKey).toString();
}

double Object::storedLongitude() const
{
    return storedNumber(longitudeKey, 180.0);
}

double Object::storedLatitude() const
{
    return storedNumber(latitudeKey, 90.0);
}

void Object::setLocationIndex(int index)
{
    Location chosen = m_location;
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        if (index >= 0 && index < m_searchResult.size()) {
            chosen = m_searchResult.at(index);
        }
    }
    setLocation(chosen);
}

void Object::search(const QString& searchString)
{
    // The worker gets the current location as it is now: a setter running meanwhile on this
    // thread cannot hand it a half-changed record.
    m_searches.post([this, lookup = searchString.toLower(), current = m_location] {
        searchAsync(lookup, current);
    }, NameSearch);
}

void Object::searchCoords(double longitude, double latitude)
{
    m_searches.post([this, longitude, latitude] { searchCoordsAsync(longitude, latitude); },
                    CoordinateSearch);
}

void Object::clearLocation()
{
    // Announced like every other change: the observer bound to the location must follow.
    setCustom(0.0, 0.0);
}

// A value no stored location may hold (it would read back as 0) is ignored.
void Object::setLongitude(double value)
{
    if (std::isfinite(value) && std::abs(value) <= 180.0) {
        setCustom(value, m_location.latitude());
    }
}

void Object::setLatitude(double value)
{
    if (std::isfinite(value) && std::abs(value) <= 90.0) {
        setCustom(m_location.longitude(), value);
    }
}

void Object::setCustom(double longitude, double latitude)
{
    m_location = Location(longitude, latitude, QStringLiteral("Custom city"));
    storeLocation();
    emit locationChanged(m_location);
}

void Object::searchAsync(const QString& lookup, const Location& current)
{
    if (m_stop) {
        return;
    }
    const QVector<Location> result = m_database.search(lookup, current, &m_stop);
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
    if (m_stop) {
        return;
    }
    emit searchCoordsCompleted(m_database.nearest(longitude, latitude));
}

void Object::restoreLocation()
{
    const QString name = storedName();
    const QString region = storedRegion();
    const QString country = storedCountry();
    if (m_database.locationExists(name, region, country)) {
        // The database's coordinates win; of several equal records the last one does.
        const QString lowerRegion = region.toLower();
        const QString lowerCountry = country.toLower();
        for (const Location& city : m_database.named(name)) {
            if (city.region().toLower() == lowerRegion &&
                city.country().toLower() == lowerCountry) {
                m_location = city;
            }
        }
        return;
    }
    m_location = Location(storedLongitude(), storedLatitude(), name, region, country);
    // First start: the city of the system's time zone rather than the ocean at 0° 0'.
    if (!storedValue(nameKey).isValid() && !storedValue(longitudeKey).isValid()) {
        const Location home = systemZoneLocation(m_database);
        if (!home.name().isEmpty()) {
            m_location = home;
        }
    }
    storeLocation();
}

void Object::storeLocation()
{
    QSettings* settings = Global()->settings();
    if (settings == nullptr) {
        return;
    }
    const QString oldCountry = storedCountry();
    const QString oldRegion = storedRegion();
    const QString oldName = storedName();
    const double oldLongitude = storedLongitude();
    const double oldLatitude = storedLatitude();

    settings->beginGroup(settingsGroup);
    settings->setValue(countryKey, m_location.country());
    settings->setValue(regionKey, m_location.region());
    settings->setValue(nameKey, m_location.name());
    settings->setValue(longitudeKey, m_location.longitude());
    settings->setValue(latitudeKey, m_location.latitude());
    settings->endGroup();

    // The stored properties follow the settings, so a binding to them stays true.
    if (oldCountry != m_location.country()) {
        emit storedCountryChanged(m_location.country());
    }
    if (oldRegion != m_location.region()) {
        emit storedRegionChanged(m_location.region());
    }
    if (oldName != m_location.name()) {
        emit storedNameChanged(m_location.name());
    }
    if (oldLongitude != m_location.longitude()) {
        emit storedLongitudeChanged(m_location.longitude());
    }
    if (oldLatitude != m_location.latitude()) {
        emit storedLatitudeChanged(m_location.latitude());
    }
}

} // namespace geo
