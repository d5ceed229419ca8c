// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/locationstore.h"

#include "geo/database.h"
#include "geo/homezone.h"

#include <QSettings>

#include <cmath>

namespace geo {

namespace {

const QString settingsGroup = QStringLiteral("location");
const QString countryKey = QStringLiteral("country");
const QString regionKey = QStringLiteral("region");
const QString nameKey = QStringLiteral("name");
const QString longitudeKey = QStringLiteral("longitude");
const QString latitudeKey = QStringLiteral("latitude");

} // namespace

LocationStore::LocationStore(QSettings* settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    registerLocationMetaTypes();
    restore();
}

LocationStore::~LocationStore() = default;

QVariant LocationStore::storedValue(const QString& key) const
{
    if (m_settings == nullptr) {
        return {};
    }
    m_settings->beginGroup(settingsGroup);
    const QVariant value = m_settings->value(key);
    m_settings->endGroup();
    return value;
}

// Stored degrees that do not read as a finite number within ±limit count as 0, the default:
// a hand-edited settings file must not put the observer off the Earth.
double LocationStore::storedNumber(const QString& key, double limit) const
{
    const double value = storedValue(key).toDouble();
    return std::isfinite(value) && std::abs(value) <= limit ? value : 0.0;
}

QString LocationStore::storedCountry() const
{
    return storedValue(countryKey).toString();
}

QString LocationStore::storedRegion() const
{
    return storedValue(regionKey).toString();
}

QString LocationStore::storedName() const
{
    return storedValue(nameKey).toString();
}

double LocationStore::storedLongitude() const
{
    return storedNumber(longitudeKey, 180.0);
}

double LocationStore::storedLatitude() const
{
    return storedNumber(latitudeKey, 90.0);
}

void LocationStore::restore()
{
    m_firstStart = !storedValue(nameKey).isValid() && !storedValue(longitudeKey).isValid();
    m_location = Location(storedLongitude(), storedLatitude(), storedName(), storedRegion(),
                          storedCountry());
    if (m_firstStart) {
        // Until the database names the city of the time zone, the zone's own point, unnamed,
        // rather than the ocean at 0° 0'.
        const ZonePlace zone = systemZonePlace();
        if (!zone.country.isEmpty()) {
            m_location = Location(zone.longitude, zone.latitude);
        }
    }
    // Written back as read: the keys exist from the first start on, and a value out of range
    // is 0 in the file too.
    storeLocation();
}

void LocationStore::setDatabase(std::shared_ptr<const Database> database)
{
    m_database = std::move(database);
    if (m_database == nullptr || m_changed) {
        return;
    }
    Location restored = m_location;
    if (m_firstStart) {
        const Location home = systemZoneLocation(*m_database);
        if (home.name().isEmpty()) {
            return;
        }
        m_location = home;
        storeLocation();
        emit locationChanged(m_location);
        return;
    }
    // The database's coordinates win; of several equal records the last one in file order
    // does. The settings keep what they hold.
    for (const Location& city : m_database->named(m_location.name())) {
        if (city.sameNames(m_location)) {
            restored = city;
        }
    }
    if (restored != m_location) {
        m_location = restored;
        emit locationChanged(m_location);
    }
}

void LocationStore::setLocation(const Location& location)
{
    if (location.sameNames(m_location)) {
        return;
    }
    // Custom places come through setLongitude and setLatitude only.
    if (m_database == nullptr ||
        !m_database->locationExists(location.name(), location.region(), location.country())) {
        return;
    }
    m_location = location;
    m_changed = true;
    storeLocation();
    emit locationChanged(m_location);
}

void LocationStore::clearLocation()
{
    // Announced like every other change: the observer bound to the location must follow.
    setCustom(0.0, 0.0);
}

// A value no stored location may hold (it would read back as 0) is ignored.
void LocationStore::setLongitude(double value)
{
    if (std::isfinite(value) && std::abs(value) <= 180.0) {
        setCustom(value, m_location.latitude());
    }
}

void LocationStore::setLatitude(double value)
{
    if (std::isfinite(value) && std::abs(value) <= 90.0) {
        setCustom(m_location.longitude(), value);
    }
}

void LocationStore::setCustom(double longitude, double latitude)
{
    m_location = Location(longitude, latitude, QStringLiteral("Custom city"));
    m_changed = true;
    storeLocation();
    emit locationChanged(m_location);
}

void LocationStore::storeLocation()
{
    if (m_settings == nullptr) {
        return;
    }
    const QString oldCountry = storedCountry();
    const QString oldRegion = storedRegion();
    const QString oldName = storedName();
    const double oldLongitude = storedLongitude();
    const double oldLatitude = storedLatitude();

    m_settings->beginGroup(settingsGroup);
    m_settings->setValue(countryKey, m_location.country());
    m_settings->setValue(regionKey, m_location.region());
    m_settings->setValue(nameKey, m_location.name());
    m_settings->setValue(longitudeKey, m_location.longitude());
    m_settings->setValue(latitudeKey, m_location.latitude());
    m_settings->endGroup();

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
