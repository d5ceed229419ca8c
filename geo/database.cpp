// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading the database files and packing the cities; the searches are in databasesearch.cpp.
#include "geo/database.h"

#include "geo/logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace geo {

namespace {

// Codes are compared lower-cased with inner white space folded. Most already are, and then
// the two copies are skipped: it matters for 171,000 city lines.
QString normalisedCode(const QStringRef& field)
{
    for (const QChar c : field) {
        if (c.isSpace() || c.toLower() != c) {
            return field.toString().toLower().simplified();
        }
    }
    return field.toString();
}

// Degrees within ±limit, or false.
bool coordinate(const QStringRef& field, double limit, double& value)
{
    bool ok = false;
    value = field.toDouble(&ok);
    return ok && std::isfinite(value) && std::abs(value) <= limit;
}

// Degrees are kept in 1e-7 units: every value written with up to seven decimals (the shipped
// file has five) reads back as the very same double.
constexpr double CoordinateUnit = 1e7;

qint32 packed(double degrees)
{
    return qint32(std::llround(degrees * CoordinateUnit));
}

// The shipped cities file is some 6 MB.
constexpr qint64 MaximumFileSize = 64 * 1024 * 1024;

} // namespace

bool Database::openText(QFile& file, QTextStream& stream)
{
    // A pipe would block, a device or a huge file exhaust memory: only plain files are read.
    const QFileInfo info(file.fileName());
    if (!info.exists()) {
        return false;
    }
    if (!info.isFile() || info.size() > MaximumFileSize) {
        qCWarning(lcGeo).noquote()
            << QStringLiteral("refused %1: not a plain file of at most 64 MB").arg(file.fileName());
        m_refused.append(file.fileName());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    stream.setDevice(&file);
    stream.setCodec("UTF-8"); // a byte-order mark is still honoured
    return true;
}

namespace {

// Where the commas of a line are, when it has at most `most` of them.
int commaPositions(const QString& line, int* positions, int most)
{
    int count = 0;
    for (int at = line.indexOf(QLatin1Char(',')); at >= 0;
         at = line.indexOf(QLatin1Char(','), at + 1)) {
        if (count == most) {
            return most + 1;
        }
        positions[count++] = at;
    }
    return count;
}

QStringRef field(const QString& line, int from, int to)
{
    return line.midRef(from, to - from);
}

// UTF-16 code unit order, as QString's own comparison, but inline: the sort makes millions.
int compareUnits(const QString& a, const QString& b)
{
    const std::u16string_view x(reinterpret_cast<const char16_t*>(a.utf16()), size_t(a.size()));
    const std::u16string_view y(reinterpret_cast<const char16_t*>(b.utf16()), size_t(b.size()));
    return x.compare(y);
}

// A city line as read, before the cities are ranked and packed.
struct Parsed
{
    QString name;
    QByteArray folded;
    qint32 longitude = 0;
    qint32 latitude = 0;
    quint32 place = 0;
    quint32 population = 0;
    // The first eight code units of the name, packed so that most comparisons of the sort by
    // name need not touch the strings.
    quint64 head = 0;
    quint64 tail = 0;
    // The same for the folded name's first eight bytes, for the sort by folded name.
    quint64 foldedHead = 0;
};

} // namespace

void Database::load(const QString& folder, const std::atomic<bool>* stop)
{
    parseCountries(folder + QStringLiteral("countries.txt"));
    parseRegions(folder + QStringLiteral("regions.txt"));
    parseCities(folder + QStringLiteral("cities.txt"), folder + QStringLiteral("population.txt"),
                stop);
}

void Database::parseCountries(const QString& fileName)
{
    QFile file(fileName);
    QTextStream stream;
    if (!openText(file, stream)) {
        return;
    }
    QString line;
    while (stream.readLineInto(&line)) {
        line.remove(QLatin1Char('"'));
        // The code follows the last comma, so a name may hold commas of its own.
        const int comma = line.lastIndexOf(QLatin1Char(','));
        const QString name = comma < 0 ? line : line.left(comma);
        const QString code = normalisedCode(comma < 0 ? line.midRef(0) : line.midRef(comma + 1));
        if (!name.isEmpty() && !code.isEmpty()) {
            m_countries.insert(code, name);
        }
    }
    qCDebug(lcGeo).noquote() << QStringLiteral("parsed %1 countries").arg(m_countries.size());
}

void Database::parseRegions(const QString& fileName)
{
    QFile file(fileName);
    QTextStream stream;
    if (!openText(file, stream)) {
        return;
    }
    QString line;
    while (stream.readLineInto(&line)) {
        line.remove(QLatin1Char('"'));
        const QVector<QStringRef> fields = line.splitRef(QLatin1Char(','));
        if (fields.size() < 3) {
            continue;
        }
        const QString country = normalisedCode(fields.at(0));
        const QString name = fields.at(1).toString();
        const QString code = normalisedCode(fields.at(2));
        if (!country.isEmpty() && !name.isEmpty() && !code.isEmpty()) {
            m_regions[country].insert(code, name);
            ++m_regionLines;
        }
    }
    qCDebug(lcGeo).noquote() << QStringLiteral("parsed %1 regions").arg(m_regionLines);
}

QVector<quint32> Database::readPopulation(const QString& fileName, int lines)
{
    QVector<quint32> population;
    QFile file(fileName);
    QTextStream stream;
    if (fileName.isEmpty() || !openText(file, stream)) {
        return population;
    }
    // The header names the count of city lines the numbers belong to.
    const QString header = stream.readLine();
    const int colon = header.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int count = colon < 0 ? -1 : header.midRef(colon + 1).trimmed().toInt(&ok);
    if (!ok || count != lines) {
        qCWarning(lcGeo).noquote()
            << QStringLiteral("ignored %1: it is not for the %2 lines of the cities file")
                   .arg(fileName)
                   .arg(lines);
        return population;
    }
    population.fill(0, lines);
    QString line;
    for (int i = 0; i < lines && stream.readLineInto(&line); ++i) {
        // A number that does not read counts as unknown, which ranks last.
        population[i] = line.trimmed().toUInt();
    }
    return population;
}

void Database::parseCities(const QString& fileName, const QString& populationFile,
                           const std::atomic<bool>* stop)
{
    QFile file(fileName);
    QTextStream stream;
    if (!openText(file, stream)) {
        return;
    }
    // A city line takes some 35 bytes.
    const int expected = int(std::min<qint64>(file.size() / 32 + 16, 1 << 24));
    std::vector<Parsed> cities;
    std::vector<int> lineOf; // each city's line in the file
    cities.reserve(size_t(expected));
    lineOf.reserve(size_t(expected));

    // The file comes grouped by country, so the last country looked up is kept, and so is
    // each place (region and country) once made.
    QString lastCountryField;
    QString countryName;
    QString countryCode;
    const QMap<QString, QString>* countryRegions = nullptr;
    QHash<QString, quint32> placeIndex; // "country code/region code" -> index in m_places
    const auto placeOf = [&](const QString& regionCode, const QString& region) {
        const QString key = countryCode + QLatin1Char('/') + regionCode;
        auto found = placeIndex.constFind(key);
        if (found == placeIndex.constEnd()) {
            found = placeIndex.insert(key, quint32(m_places.size()));
            m_places.append({region, countryName});
        }
        return found.value();
    };

    // A last line without its line end was cut off (a truncated copy): its last field may be
    // shortened, or it may read as a line of four fields with the wrong numbers in them.
    bool cutAtEnd = false;
    {
        QFile tail(fileName);
        char last = '\n';
        cutAtEnd = tail.open(QIODevice::ReadOnly) && tail.size() > 0 &&
                   tail.seek(tail.size() - 1) && tail.getChar(&last) && last != '\n';
    }

    QString line;
    int commas[4];
    int skipped = 0;
    int lines = 0;
    while (stream.readLineInto(&line)) {
        ++lines;
        // A quit must not wait for the whole file.
        if ((lines & 4095) == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return;
        }
        if (cutAtEnd && stream.atEnd()) {
            ++skipped;
            break;
        }
        const int count = commaPositions(line, commas, 4);
        if (count != 3 && count != 4) {
            skipped += line.isEmpty() ? 0 : 1;
            continue;
        }
        const QStringRef countryField = line.leftRef(commas[0]);
        if (countryField != lastCountryField || lastCountryField.isNull()) {
            lastCountryField = countryField.toString();
            countryCode = normalisedCode(countryField);
            countryName = m_countries.value(countryCode);
            const auto regions = m_regions.constFind(countryCode);
            countryRegions = regions == m_regions.constEnd() ? nullptr : &regions.value();
        }
        if (countryName.isEmpty()) {
            continue;
        }

        QString regionCode;
        QString region;
        int latitudeComma = 1;
        if (count == 4) {
            if (countryRegions != nullptr) {
                regionCode = normalisedCode(field(line, commas[1] + 1, commas[2]));
                region = countryRegions->value(regionCode);
            }
            latitudeComma = 2;
        }
        double latitude = 0.0;
        double longitude = 0.0;
        if (!coordinate(field(line, commas[latitudeComma] + 1, commas[latitudeComma + 1]), 90.0,
                        latitude) ||
            !coordinate(line.midRef(commas[latitudeComma + 1] + 1), 180.0, longitude)) {
            ++skipped;
            continue;
        }

        Parsed city;
        city.name = field(line, commas[0] + 1, commas[1]).toString();
        city.folded = fold(city.name);
        city.longitude = packed(longitude);
        city.latitude = packed(latitude);
        // A code that names no region is no region.
        city.place = placeOf(region.isEmpty() ? QString() : regionCode, region);
        for (int k = 0; k < 8; ++k) {
            // A short name pads with zeros and so sorts before its own continuations.
            const quint64 unit = k < city.name.size() ? city.name.at(k).unicode() : 0;
            (k < 4 ? city.head : city.tail) |= unit << (16 * (3 - k % 4));
        }
        for (int k = 0; k < 8 && k < city.folded.size(); ++k) {
            city.foldedHead |= quint64(static_cast<unsigned char>(city.folded.at(k))) << (56 - 8 * k);
        }
        cities.push_back(std::move(city));
        lineOf.push_back(lines - 1);
    }
    if (skipped > 0) {
        qCWarning(lcGeo).noquote() << QStringLiteral("skipped %1 city lines").arg(skipped);
    }
    const QVector<quint32> population = readPopulation(populationFile, lines);
    if (!population.isEmpty()) {
        for (size_t i = 0; i < cities.size(); ++i) {
            cities[i].population = population.at(lineOf[i]);
        }
    }
    const int n = int(cities.size());

    // Ranked: the most populous first, then by name, region and country (UTF-16 code units),
    // then in file order, so every run ranks alike.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        order[size_t(i)] = i;
    }
    std::sort(order.begin(), order.end(), [this, &cities](int a, int b) {
        const Parsed& x = cities[size_t(a)];
        const Parsed& y = cities[size_t(b)];
        if (x.population != y.population) {
            return x.population > y.population;
        }
        if (x.head != y.head) {
            return x.head < y.head;
        }
        if (x.tail != y.tail) {
            return x.tail < y.tail;
        }
        if (const int c = compareUnits(x.name, y.name)) {
            return c < 0;
        }
        const Place& p = m_places.at(int(x.place));
        const Place& q = m_places.at(int(y.place));
        if (const int c = compareUnits(p.region, q.region)) {
            return c < 0;
        }
        if (const int c = compareUnits(p.country, q.country)) {
            return c < 0;
        }
        return a < b;
    });

    size_t nameBytes = 0;
    size_t foldedBytes = 0;
    std::vector<QByteArray> names(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        names[size_t(i)] = cities[size_t(i)].name.toUtf8();
        nameBytes += size_t(names[size_t(i)].size());
        foldedBytes += size_t(cities[size_t(i)].folded.size()) + 1;
    }
    m_records.reserve(n);
    m_nameStart.reserve(n + 1);
    m_foldedStart.reserve(n + 1);
    m_names.reserve(int(nameBytes));
    m_folded.reserve(int(foldedBytes));
    std::vector<int> rankOf(static_cast<size_t>(n));
    for (int i : order) {
        const Parsed& city = cities[size_t(i)];
        rankOf[size_t(i)] = m_records.size();
        m_records.append({city.longitude, city.latitude, city.place});
        m_nameStart.append(quint32(m_names.size()));
        m_names += names[size_t(i)];
        m_foldedStart.append(quint32(m_folded.size()));
        m_folded += city.folded;
        m_folded += '\n';
    }
    m_nameStart.append(quint32(m_names.size()));
    m_foldedStart.append(quint32(m_folded.size()));

    // By folded name, in file order where it is equal.
    std::vector<int> byName(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        byName[size_t(i)] = i;
    }
    std::sort(byName.begin(), byName.end(), [&cities](int a, int b) {
        const Parsed& x = cities[size_t(a)];
        const Parsed& y = cities[size_t(b)];
        if (x.foldedHead != y.foldedHead) {
            return x.foldedHead < y.foldedHead;
        }
        const int c = std::string_view(x.folded.constData(), size_t(x.folded.size()))
                          .compare(std::string_view(y.folded.constData(), size_t(y.folded.size())));
        return c != 0 ? c < 0 : a < b;
    });
    m_foldedOrder.reserve(n);
    for (int i : byName) {
        m_foldedOrder.append(quint32(rankOf[size_t(i)]));
    }
    m_places.squeeze();
    qCDebug(lcGeo).noquote() << QStringLiteral("parsed %1 cities").arg(n);
}

qint64 Database::cityBytes() const
{
    return qint64(m_records.capacity()) * qint64(sizeof(Record)) +
           qint64(m_nameStart.capacity() + m_foldedStart.capacity() + m_foldedOrder.capacity()) *
               qint64(sizeof(quint32)) +
           m_names.capacity() + m_folded.capacity();
}

} // namespace geo
