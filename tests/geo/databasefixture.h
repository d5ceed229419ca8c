// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "geo/database.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// Small database files for the database's tests, written into a folder of their own.
namespace fixture {

// Region lines are country code, name and region code. A city line for DE with code 16 is filed
// under State of Berlin, while France has no regions at all.
const QByteArray Countries = "\"Germany\",\"DE\"\n"
                             "\"United States\",\"US\"\n"
                             "\"France\",\"FR\"\n";
const QByteArray Regions = "DE,State of Berlin,16\n"
                           "DE,Brandenburg,11\n"
                           "DE,Bavaria,02\n"
                           "US,Illinois,IL\n";

// "name|region|country|longitude|latitude", as the tests' tables write records.
inline QString describe(const geo::Location& l)
{
    // Longitude comes before latitude here, the reverse of the latitude-then-longitude order of a
    // cities line.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(l.name(), l.region(), l.country())
        .arg(l.longitude())
        .arg(l.latitude());
}

inline QStringList describe(const QVector<geo::Location>& locations)
{
    QStringList result;
    for (const geo::Location& l : locations) {
        result << describe(l);
    }
    return result;
}

inline QStringList names(const QVector<geo::Location>& locations)
{
    QStringList result;
    for (const geo::Location& l : locations) {
        result << l.name();
    }
    return result;
}

// Owns a temporary folder. Each write replaces any earlier file of that name, so one object can
// load several databases in turn. Returned paths are valid only while the object lives.
class Files
{
public:
    QString write(const QString& name, const QByteArray& content);
    // A database from these files, each written only when given.
    geo::Database load(const QByteArray& countries, const QByteArray& regions,
                       const QByteArray& cities, const QByteArray& population = QByteArray());

private:
    QTemporaryDir m_dir;
};

// A failure to open the file, or to write all of its bytes, ends the run at once with qFatal
// instead of letting a test run against half a file.
inline QString Files::write(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Countries and regions are parsed before cities, because city lines are resolved against both
// tables. These three files are always written, even when empty. Only a null population array
// skips its file and passes an empty path.
inline geo::Database Files::load(const QByteArray& countries, const QByteArray& regions,
                                   const QByteArray& cities, const QByteArray& population)
{
    geo::Database database;
    database.parseCountries(write(QStringLiteral("countries.txt"), countries));
    database.parseRegions(write(QStringLiteral("regions.txt"), regions));
    database.parseCities(write(QStringLiteral("cities.txt"), cities),
                         population.isNull() ? QString()
                                             : write(QStringLiteral("population.txt"), population));
    return database;
}

} // namespace fixture
