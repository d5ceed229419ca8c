// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/location.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <string_view>

class QFile;
class QTextStream;

namespace geo {

// The shipped world database: countries, their regions and every city, read once and only
// read afterwards, so any number of threads may search it at the same time.
//
// The cities are kept compact: a packed record of 12 bytes each (coordinates in 1e-7 degrees
// and the index of its region and country), names in two blobs of UTF-8 (as written, and
// folded for searching) with their offsets, and one index of the folded names: some 24 bytes
// a city plus its names. Cities are numbered by rank: the most populous first, then by name.
class Database
{
public:
    // How many records a name search gives at most, the current location included.
    static constexpr int SearchLimit = 30;
    // How far (degrees of longitude plus degrees of latitude) a nearest city may lie.
    static constexpr double NearestLimit = 30.0;

    // Reads folder + "countries.txt", "regions.txt", "cities.txt" and "population.txt", in
    // this order (a city needs both tables before it). A file that cannot be opened leaves its
    // table empty; without populations the cities rank by name. A raised `stop` ends the
    // reading early, with a database that is only good to throw away.
    void load(const QString& folder, const std::atomic<bool>* stop = nullptr);

    void parseCountries(const QString& fileName);
    void parseRegions(const QString& fileName);
    // populationFile holds one number for each line of fileName, after a header line; it is
    // used only when it has as many as fileName has lines.
    void parseCities(const QString& fileName, const QString& populationFile = QString(),
                     const std::atomic<bool>* stop = nullptr);

    // Text as the name search compares it: lower case, without accents, in UTF-8 ("São
    // Paulo" and "SAO PAULO" both give "sao paulo"; "ß" gives "ss").
    static QByteArray fold(const QString& text);

    int size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    // The city of this rank (0 to size() - 1).
    Location city(int rank) const;
    const QString& countryOf(int rank) const;
    double longitudeOf(int rank) const;
    double latitudeOf(int rank) const;
    std::string_view foldedNameOf(int rank) const;

    // Whether a city of this name, region and country exists (each compared lower-cased).
    bool locationExists(const QString& name, const QString& region, const QString& country) const;
    // The cities of this name in any case, in file order.
    QVector<Location> named(const QString& name) const;
    // The country name for a code, empty when unknown.
    QString countryName(const QString& code) const;

    // Up to SearchLimit records: `current` first when it has a name, then the cities whose
    // folded name contains the folded lookup (empty matches all), leaving out those with the
    // current location's name and country. The cities come ranked: the name itself, then names
    // that start with it, then names with a word that starts with it, then the rest; within
    // each, the most populous first. Returns early with what it has when `stop` is raised.
    QVector<Location> search(const QString& lookup, const Location& current,
                             const std::atomic<bool>* stop = nullptr) const;
    // The city with the least |Δlatitude| + |Δlongitude|, the most populous of equals, if that
    // is at most NearestLimit; otherwise Location::none().
    Location nearest(double longitude, double latitude) const;

    // Every city, by rank. It builds all the records: for tests and tools.
    QVector<Location> cities() const;
    // Country code to name, and country code to region code to name, codes normalised.
    const QMap<QString, QString>& countries() const { return m_countries; }
    const QMap<QString, QMap<QString, QString>>& regions() const { return m_regions; }
    // Region lines taken, duplicates included.
    int regionLines() const { return m_regionLines; }
    // Files that exist but were not read: not plain files, or too large.
    const QStringList& refusedFiles() const { return m_refused; }
    // Bytes the cities take, their names included.
    qint64 cityBytes() const;

private:
    bool openText(QFile& file, QTextStream& stream);
    QVector<quint32> readPopulation(const QString& fileName, int lines);

    struct Record
    {
        qint32 longitude = 0; // 1e-7 degrees
        qint32 latitude = 0;
        quint32 place = 0; // index into m_places
    };
    // A region and its country; most cities share one with many others.
    struct Place
    {
        QString region;
        QString country;
    };

    std::string_view nameOf(int rank) const;
    // Ranks whose folded name starts with `prefix`, as a range of m_foldedOrder.
    std::pair<int, int> prefixRange(std::string_view prefix) const;
    // The ranks named `name` in any case, in file order.
    QVector<int> namedRanks(const QString& name) const;

    QMap<QString, QString> m_countries;              // code -> name
    QMap<QString, QMap<QString, QString>> m_regions; // country code -> region code -> name
    int m_regionLines = 0;
    QStringList m_refused;

    QVector<Record> m_records; // by rank
    QVector<Place> m_places;
    QByteArray m_names;           // each rank's name, one after the other
    QVector<quint32> m_nameStart; // where each rank's name begins in m_names, and the end
    // Each rank's folded name followed by a line feed (which no name holds), so one scan of
    // one blob serves a whole name search and finds the best ranks first.
    QByteArray m_folded;
    QVector<quint32> m_foldedStart;
    // Ranks by folded name, then file order: exact and leading matches, and names, by lookup.
    QVector<quint32> m_foldedOrder;
};

} // namespace geo
