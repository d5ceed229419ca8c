// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/database.h"

#include "geo/logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringMatcher>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <numeric>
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

const QChar NameEnd = QLatin1Char('\n');

} // namespace

void Database::load(const QString& folder)
{
    parseCountries(folder + QStringLiteral("countries.txt"));
    parseRegions(folder + QStringLiteral("regions.txt"));
    parseCities(folder + QStringLiteral("cities.txt"));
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

void Database::parseCities(const QString& fileName)
{
    QFile file(fileName);
    QTextStream stream;
    if (!openText(file, stream)) {
        return;
    }
    // A city line takes some 35 bytes.
    const int expected = int(std::min<qint64>(file.size() / 32 + 16, 1 << 24));
    QVector<Location> cities;
    QVector<QString> lowerNames;
    cities.reserve(expected);
    lowerNames.reserve(expected);

    // The file comes grouped by country, so the last country looked up is kept.
    QString lastCountryField;
    QString countryName;
    const QMap<QString, QString>* countryRegions = nullptr;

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
    while (stream.readLineInto(&line)) {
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
            const QString code = normalisedCode(countryField);
            countryName = m_countries.value(code);
            const auto regions = m_regions.constFind(code);
            countryRegions = regions == m_regions.constEnd() ? nullptr : &regions.value();
        }
        if (countryName.isEmpty()) {
            continue;
        }

        QString name = field(line, commas[0] + 1, commas[1]).toString();
        QString region;
        int latitudeComma = 1;
        if (count == 4) {
            if (countryRegions != nullptr) {
                region =
                    countryRegions->value(normalisedCode(field(line, commas[1] + 1, commas[2])));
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

        lowerNames.append(name.toLower());
        cities.append(Location(longitude, latitude, name, region, countryName));
    }
    if (skipped > 0) {
        qCWarning(lcGeo).noquote() << QStringLiteral("skipped %1 city lines").arg(skipped);
    }
    const int n = cities.size();

    // Chains of equal names in file order, built from the back so each city costs one lookup.
    m_firstByName.reserve(n);
    m_nextByName.resize(n);
    for (int i = n - 1; i >= 0; --i) {
        int& first = m_firstByName[lowerNames.at(i)];
        m_nextByName[i] = first - 1;
        first = i + 1;
    }

    // Sorted as a stable sort would: records equal in all three names keep their file order,
    // so every run lists them alike. Most comparisons are settled by the first eight code
    // units of the names, packed into two numbers, without touching the strings themselves.
    struct SortKey
    {
        quint64 head = 0;
        quint64 tail = 0;
        int index = 0;
    };
    std::vector<SortKey> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        SortKey& key = order[size_t(i)];
        const QString& name = cities.at(i).name();
        for (int k = 0; k < 8; ++k) {
            // A short name pads with zeros and so sorts before its own continuations.
            const quint64 unit = k < name.size() ? name.at(k).unicode() : 0;
            (k < 4 ? key.head : key.tail) |= unit << (16 * (3 - k % 4));
        }
        key.index = i;
    }
    std::sort(order.begin(), order.end(), [&cities](const SortKey& a, const SortKey& b) {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        if (a.tail != b.tail) {
            return a.tail < b.tail;
        }
        const Location& x = cities.at(a.index);
        const Location& y = cities.at(b.index);
        if (const int c = compareUnits(x.name(), y.name())) {
            return c < 0;
        }
        if (const int c = compareUnits(x.region(), y.region())) {
            return c < 0;
        }
        if (const int c = compareUnits(x.country(), y.country())) {
            return c < 0;
        }
        return a.index < b.index;
    });

    int characters = 0;
    for (const QString& lower : qAsConst(lowerNames)) {
        characters += lower.size() + 1;
    }
    m_cities.reserve(n);
    m_points.reserve(n);
    m_nameStart.reserve(n + 1);
    m_lowerNames.reserve(characters);
    m_sortedIndex.resize(n);
    for (const SortKey& key : order) {
        const int i = key.index;
        m_sortedIndex[i] = m_cities.size();
        m_points.append({cities.at(i).longitude(), cities.at(i).latitude()});
        m_cities.append(std::move(cities[i]));
        m_nameStart.append(m_lowerNames.size());
        m_lowerNames += lowerNames.at(i);
        m_lowerNames += NameEnd;
    }
    m_nameStart.append(m_lowerNames.size());
    qCDebug(lcGeo).noquote() << QStringLiteral("parsed %1 cities").arg(m_cities.size());
}

bool Database::locationExists(const QString& name, const QString& region,
                              const QString& country) const
{
    const QString lowerRegion = region.toLower();
    const QString lowerCountry = country.toLower();
    for (int i = m_firstByName.value(name.toLower()) - 1; i >= 0; i = m_nextByName.at(i)) {
        const Location& city = m_cities.at(m_sortedIndex.at(i));
        if (city.region().toLower() == lowerRegion && city.country().toLower() == lowerCountry) {
            return true;
        }
    }
    return false;
}

QVector<Location> Database::named(const QString& name) const
{
    QVector<Location> result;
    for (int i = m_firstByName.value(name.toLower()) - 1; i >= 0; i = m_nextByName.at(i)) {
        result.append(m_cities.at(m_sortedIndex.at(i)));
    }
    return result;
}

QString Database::countryName(const QString& code) const
{
    return m_countries.value(code.toLower().simplified());
}

QVector<Location> Database::search(const QString& lookup, const Location& current,
                                   const std::atomic<bool>* stop) const
{
    QVector<Location> result;
    result.reserve(SearchLimit);
    if (!current.name().isEmpty()) {
        result.append(current);
    }
    const QString currentName = current.name().toLower();
    const QString currentCountry = current.country().toLower();
    const auto take = [&](int i) {
        // The current location is listed first already; the same name in the same country
        // would look like it twice.
        const QStringView lower(m_lowerNames.constData() + m_nameStart.at(i),
                                m_nameStart.at(i + 1) - m_nameStart.at(i) - 1);
        if (lower != QStringView(currentName) ||
            m_cities.at(i).country().toLower() != currentCountry) {
            result.append(m_cities.at(i));
        }
    };

    if (lookup.isEmpty()) {
        for (int i = 0; i < m_cities.size() && result.size() < SearchLimit; ++i) {
            take(i);
        }
        return result;
    }
    if (lookup.contains(NameEnd)) {
        return result; // no name holds one
    }
    // Each hit lies inside one name, because the lookup holds no name end; the walk then
    // goes on after that name, so every name counts once and in sorted order.
    const QStringMatcher matcher(lookup);
    const int total = m_lowerNames.size();
    int from = 0;
    while (result.size() < SearchLimit) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            break;
        }
        const int hit = matcher.indexIn(m_lowerNames.constData(), total, from);
        if (hit < 0) {
            break;
        }
        const int i = int(std::upper_bound(m_nameStart.cbegin(), m_nameStart.cend(), hit) -
                          m_nameStart.cbegin()) -
                      1;
        take(i);
        from = m_nameStart.at(i + 1);
    }
    return result;
}

Location Database::nearest(double longitude, double latitude) const
{
    const Location none = Location::none();
    double bestDistance =
        std::fabs(none.latitude() - latitude) + std::fabs(none.longitude() - longitude);
    int best = -1;
    for (int i = 0; i < m_points.size(); ++i) {
        const Point& p = m_points.at(i);
        const double d = std::fabs(p.latitude - latitude) + std::fabs(p.longitude - longitude);
        if (d <= NearestLimit && d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best < 0 ? none : m_cities.at(best);
}

} // namespace geo
