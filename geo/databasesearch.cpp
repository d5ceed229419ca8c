// SPDX-License-Identifier: AGPL-3.0-or-later
// The lookups over the packed cities: by name, by typed text, by coordinates.
#include "geo/database.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <string.h> // memmem

namespace geo {

namespace {

constexpr double CoordinateUnit = 1e7;

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Letters that decomposition leaves whole, written as people type them without the key.
const char* spelledOut(char16_t c)
{
    switch (c) {
    case u'ß': return "ss";
    case u'æ': return "ae";
    case u'œ': return "oe";
    case u'ø': return "o";
    case u'đ': return "d";
    case u'ð': return "d";
    case u'ł': return "l";
    case u'þ': return "th";
    case u'ı': return "i";
    case u'ħ': return "h";
    case u'ŧ': return "t";
    // Apostrophes and dashes of every kind, as the keyboard writes them.
    case u'\u2018': case u'\u2019': case u'\u02BC': case u'`': case u'\u00B4': return "'";
    case u'\u2010': case u'\u2011': case u'\u2012': case u'\u2013': case u'\u2014': return " ";
    default: return nullptr;
    }
}

// Where a hit at `at` starts a word: after a space, an apostrophe, a bracket and the like.
bool startsWord(const char* at)
{
    const char before = at[-1];
    const bool letterOrDigit = (before >= 'a' && before <= 'z') || (before >= '0' && before <= '9');
    // Folded names have no capitals; a byte of a letter beyond ASCII is not a boundary.
    return static_cast<unsigned char>(before) < 0x80 && !letterOrDigit;
}

} // namespace

QByteArray Database::fold(const QString& text)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    char* out = result.data();
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        // A hyphen joins words that people type apart: "winston salem".
        *out++ = u == '-' ? ' ' : u == '`' ? '\'' : char(u >= 'A' && u <= 'Z' ? u + 32 : u);
    }
    if (ascii) {
        return result;
    }
    // Compatibility decomposition also splits ligatures and full-width forms.
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text.toLower().normalized(QString::NormalizationForm_KD)) {
        if (c.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        if (c == QLatin1Char('-')) {
            folded += QLatin1Char(' ');
        } else if (const char* spelled = spelledOut(c.unicode())) {
            folded += QLatin1String(spelled);
        } else {
            folded += c;
        }
    }
    return folded.toUtf8();
}

std::string_view Database::nameOf(int rank) const
{
    return std::string_view(m_names.constData() + m_nameStart.at(rank),
                            m_nameStart.at(rank + 1) - m_nameStart.at(rank));
}

std::string_view Database::foldedNameOf(int rank) const
{
    return std::string_view(m_folded.constData() + m_foldedStart.at(rank),
                            m_foldedStart.at(rank + 1) - m_foldedStart.at(rank) - 1);
}

const QString& Database::countryOf(int rank) const
{
    return m_places.at(int(m_records.at(rank).place)).country;
}

double Database::longitudeOf(int rank) const
{
    return m_records.at(rank).longitude / CoordinateUnit;
}

double Database::latitudeOf(int rank) const
{
    return m_records.at(rank).latitude / CoordinateUnit;
}

Location Database::city(int rank) const
{
    const Record& record = m_records.at(rank);
    const Place& place = m_places.at(int(record.place));
    const std::string_view name = nameOf(rank);
    return Location(record.longitude / CoordinateUnit, record.latitude / CoordinateUnit,
                    QString::fromUtf8(name.data(), int(name.size())), place.region,
                    place.country);
}

QVector<Location> Database::cities() const
{
    QVector<Location> result;
    result.reserve(size());
    for (int rank = 0; rank < size(); ++rank) {
        result.append(city(rank));
    }
    return result;
}

std::pair<int, int> Database::prefixRange(std::string_view prefix) const
{
    const auto begin = m_foldedOrder.cbegin();
    const auto end = m_foldedOrder.cend();
    const auto first = std::lower_bound(begin, end, prefix, [this](quint32 rank, std::string_view p) {
        return foldedNameOf(int(rank)) < p;
    });
    const auto last = std::upper_bound(first, end, prefix, [this](std::string_view p, quint32 rank) {
        return p < foldedNameOf(int(rank)).substr(0, p.size());
    });
    return {int(first - begin), int(last - begin)};
}

QVector<int> Database::namedRanks(const QString& name) const
{
    QVector<int> result;
    const QByteArray folded = fold(name);
    const QString lower = name.toLower();
    const auto [first, last] = prefixRange(view(folded));
    for (int i = first; i < last; ++i) {
        const int rank = int(m_foldedOrder.at(i));
        if (foldedNameOf(rank).size() != size_t(folded.size())) {
            break; // longer names, which only start with it, come after the equal ones
        }
        const std::string_view n = nameOf(rank);
        if (QString::fromUtf8(n.data(), int(n.size())).toLower() == lower) {
            result.append(rank);
        }
    }
    return result;
}

bool Database::locationExists(const QString& name, const QString& region,
                              const QString& country) const
{
    for (const int rank : namedRanks(name)) {
        const Place& place = m_places.at(int(m_records.at(rank).place));
        if (place.region.compare(region, Qt::CaseInsensitive) == 0 &&
            place.country.compare(country, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QVector<Location> Database::named(const QString& name) const
{
    QVector<Location> result;
    for (const int rank : namedRanks(name)) {
        result.append(city(rank));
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
    const QByteArray query = fold(lookup);
    if (query.contains('\n')) {
        return result; // no name holds one
    }
    const std::string_view q = view(query);

    // The current location is listed first already; the same name in the same country would
    // look like it twice. Only a city whose folded name is the current one's can be it.
    const QByteArray currentFolded = fold(current.name());
    const QString currentName = current.name().toLower();
    const auto isCurrent = [&](int rank) {
        if (current.name().isEmpty() || foldedNameOf(rank) != view(currentFolded)) {
            return false;
        }
        const std::string_view n = nameOf(rank);
        return QString::fromUtf8(n.data(), int(n.size())).toLower() == currentName &&
               countryOf(rank).compare(current.country(), Qt::CaseInsensitive) == 0;
    };
    const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };

    // Takes the best `room` ranks of a set, most populous (lowest rank) first.
    const auto takeBest = [&](QVector<int>& ranks) {
        const int room = SearchLimit - result.size();
        if (ranks.size() > room) {
            std::partial_sort(ranks.begin(), ranks.begin() + room, ranks.end());
            ranks.resize(room);
        } else {
            std::sort(ranks.begin(), ranks.end());
        }
        for (const int rank : qAsConst(ranks)) {
            result.append(city(rank));
        }
    };

    if (q.empty()) {
        for (int rank = 0; rank < size() && result.size() < SearchLimit; ++rank) {
            if (!isCurrent(rank)) {
                result.append(city(rank));
            }
        }
        return result;
    }

    // The name itself, then names that start with it: one range of the sorted names, the
    // equal ones at its front.
    const auto [first, last] = prefixRange(q);
    QVector<int> exact;
    QVector<int> leading;
    for (int i = first; i < last; ++i) {
        const int rank = int(m_foldedOrder.at(i));
        if (!isCurrent(rank)) {
            (foldedNameOf(rank).size() == q.size() ? exact : leading).append(rank);
        }
    }
    takeBest(exact);
    takeBest(leading);
    if (result.size() >= SearchLimit || stopped()) {
        return result;
    }

    // Then a word inside a name, then anywhere in it: one scan of the folded names, which lie
    // by rank, so the first hits of each kind are the best and the scan stops as soon as
    // enough words are found. A hit never spans two names, as the query holds no line feed.
    const int room = SearchLimit - result.size();
    QVector<int> words;
    QVector<int> inside;
    const char* const blob = m_folded.constData();
    const char* const end = blob + m_folded.size();
    const char* from = blob;
    int checked = 0;
    while (words.size() < room) {
        if ((++checked & 255) == 0 && stopped()) {
            return result;
        }
        const void* found = memmem(from, size_t(end - from), q.data(), q.size());
        if (found == nullptr) {
            break;
        }
        const char* hit = static_cast<const char*>(found);
        const quint32 offset = quint32(hit - blob);
        const int rank =
            int(std::upper_bound(m_foldedStart.cbegin(), m_foldedStart.cend(), offset) -
                m_foldedStart.cbegin()) -
            1;
        const char* const nameStart = blob + m_foldedStart.at(rank);
        const char* const nameEnd = blob + m_foldedStart.at(rank + 1) - 1;
        from = nameEnd + 1;
        if (hit == nameStart || isCurrent(rank)) {
            continue; // counted with the leading ones, or the current location
        }
        // The first hit may lie inside a word and a later one start a word.
        bool word = startsWord(hit);
        while (!word) {
            const void* next = memmem(hit + 1, size_t(nameEnd - hit - 1), q.data(), q.size());
            if (next == nullptr) {
                break;
            }
            hit = static_cast<const char*>(next);
            word = startsWord(hit);
        }
        if (word) {
            words.append(rank);
        } else if (inside.size() < room) {
            inside.append(rank);
        }
    }
    takeBest(words);
    takeBest(inside);
    return result;
}

Location Database::nearest(double longitude, double latitude) const
{
    const Location none = Location::none();
    double bestDistance =
        std::fabs(none.latitude() - latitude) + std::fabs(none.longitude() - longitude);
    int best = -1;
    // The scan measures in the records' own units, without a division; only a city that may
    // come near the best so far is measured again exactly as the degrees give it.
    const double x = longitude * CoordinateUnit;
    const double y = latitude * CoordinateUnit;
    constexpr double Slack = 1.0; // 1e-7 degrees, far above the rounding of either way
    double bound = (std::min(bestDistance, NearestLimit)) * CoordinateUnit + Slack;
    for (int rank = 0; rank < m_records.size(); ++rank) {
        const Record& r = m_records.at(rank);
        if (std::fabs(r.latitude - y) + std::fabs(r.longitude - x) > bound) {
            continue;
        }
        const double d = std::fabs(r.latitude / CoordinateUnit - latitude) +
                         std::fabs(r.longitude / CoordinateUnit - longitude);
        if (d <= NearestLimit && d < bestDistance) {
            best = rank;
            bestDistance = d;
            bound = bestDistance * CoordinateUnit + Slack;
        }
    }
    return best < 0 ? none : city(best);
}

} // namespace geo
