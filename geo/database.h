// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/location.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

class QFile;
class QTextStream;

namespace geo {

// The shipped world database: countries, their regions and every city, read once and only
// read afterwards, so any number of threads may search it at the same time.
class Database
{
public:
    // How many records a name search gives at most, the current location included.
    static constexpr int SearchLimit = 30;
    // How far (degrees of longitude plus degrees of latitude) a nearest city may lie.
    static constexpr double NearestLimit = 30.0;

    // Reads folder + "countries.txt", "regions.txt" and "cities.txt", in this order (a city
    // needs both other tables). A file that cannot be opened leaves its table empty.
    void load(const QString& folder);

    void parseCountries(const QString& fileName);
    void parseRegions(const QString& fileName);
    void parseCities(const QString& fileName);

    // Whether a city of this name, region and country exists (each compared lower-cased).
    bool locationExists(const QString& name, const QString& region, const QString& country) const;
    // The cities of this name in any case, in file order.
    QVector<Location> named(const QString& name) const;
    // The country name for a code, empty when unknown.
    QString countryName(const QString& code) const;

    // Up to SearchLimit records: `current` first when it has a name, then the cities whose
    // lower-cased name contains `lookup` (already lower-cased; empty matches all), in sorted
    // order, leaving out those with the current location's name and country. Returns early
    // with what it has when `stop` is raised.
    QVector<Location> search(const QString& lookup, const Location& current,
                             const std::atomic<bool>* stop = nullptr) const;
    // The first city in sorted order with the least |Δlatitude| + |Δlongitude|, if that is at
    // most NearestLimit; otherwise Location::none().
    Location nearest(double longitude, double latitude) const;

    // Every city, sorted by name, then region, then country (UTF-16 code units).
    const QVector<Location>& cities() const { return m_cities; }
    // Country code to name, and country code to region code to name, codes normalised.
    const QMap<QString, QString>& countries() const { return m_countries; }
    const QMap<QString, QMap<QString, QString>>& regions() const { return m_regions; }
    // Region lines taken, duplicates included.
    int regionLines() const { return m_regionLines; }
    // Files that exist but were not read: not plain files, or too large.
    const QStringList& refusedFiles() const { return m_refused; }

private:
    bool openText(QFile& file, QTextStream& stream);

    struct Point
    {
        double longitude = 0.0;
        double latitude = 0.0;
    };

    QMap<QString, QString> m_countries;              // code -> name
    QMap<QString, QMap<QString, QString>> m_regions; // country code -> region code -> name
    int m_regionLines = 0;
    QStringList m_refused;

    QVector<Location> m_cities; // sorted
    QVector<Point> m_points;    // m_cities' coordinates, packed for the nearest-city scan
    // m_cities' names lower-cased once, each followed by a line feed (which no name holds),
    // so one scan of one string serves a whole name search.
    QString m_lowerNames;
    QVector<int> m_nameStart; // where each city's name begins in m_lowerNames, and the end

    // By lower-cased name, in file order: the first city's file position plus one, the next
    // one with that name, and each file position's place in m_cities.
    QHash<QString, int> m_firstByName;
    QVector<int> m_nextByName;
    QVector<int> m_sortedIndex;
};

} // namespace geo
