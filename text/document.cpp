// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/document.h"

#include "text/logging.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace text {

namespace {

// Each key and entry is its own UTF-8 string, ending at its first NUL byte.
QString decode(const char* begin, const char* end)
{
    // memchr looks only within [begin, end), so decoding never reads past end; the bytes "ab\0cd"
    // decode to "ab".
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, size_t(end - begin)));
    return QString::fromUtf8(begin, int((nul ? nul : end) - begin));
}

} // namespace

Document::Document(QByteArray data, QObject* parent) : QObject(parent), m_data(std::move(data))
{
    // m_valid becomes true only when parse returns normally; a std::exception leaves it false,
    // with m_entries and m_keys holding whatever was parsed before it.
    try {
        parse();
        m_valid = true;
    } catch (const std::exception& e) {
        // Keep what was parsed so far; the loader reports the document as broken.
        qCWarning(lcText).noquote()
            << QStringLiteral("text parcing exception: %1").arg(QString::fromLocal8Bit(e.what()));
    }
}

QString Document::normalizeKey(const QString& key)
{
    // Lower case first, then whitespace runs collapse to one space, then spaces go: " My  Key"
    // becomes "mykey", so key lines and queries match regardless of case and spacing.
    return key.toLower().simplified().remove(QLatin1Char(' '));
}

void Document::parse()
{
    // Hash1 to Hash3 step through the "###" that opens a key line; FirstKey and NextKey read keys
    // separated by ';' up to the newline.
    enum class State
    {
        LineStart,
        InText,
        Hash1,
        Hash2,
        Hash3,
        FirstKey,
        NextKey,
        Done
    };

    const char* const first = m_data.constData();
    const char* const last = first + m_data.size();
    const char* start = first;
    State state = State::LineStart;

    // Every read of *p or p[1] below is guarded by p < last; a half-read key or entry at the
    // end of the data is dropped, and the last byte never belongs to an entry.
    for (const char* p = first; state != State::Done && p < last; ++p) {
        // Traced example: "### a;b\nhello\n### c\nbye!" gives the entry "hello" under a and b, and
        // the entry "bye" under c.
        const char c = *p;
        switch (state) {
        // A line starting with '#' begins a key line and any other byte begins entry text; a NUL
        // at a line start ends the document.
        case State::LineStart:
            if (c == '#') {
                start = p;
                state = State::Hash1;
            } else if (c == '\0') {
                state = State::Done;
            } else {
                start = p;
                state = State::InText;
            }
            break;
        case State::InText:
            // Entry text runs across newlines and ends only at a NUL, at the end of the data, or
            // at a newline followed by '#'; that newline is left out of the entry.
            if (c == '\0' || p + 1 == last) {
                pushEntry(start, p);
                state = State::Done;
            } else if (c == '\n' && p[1] == '#') {
                pushEntry(start, p);
                start = p;
                state = State::Hash1;
            }
            break;
        case State::Hash1:
            if (c == '#') {
                state = State::Hash2;
            }
            break;
        case State::Hash2:
            if (c == '#') {
                state = State::Hash3;
            }
            break;
        case State::Hash3:
            // The separator after the three "#" is skipped, whatever it is.
            start = p + 1;
            state = State::FirstKey;
            break;
        // A ';' or a newline closes a key; after the newline, further key lines may follow, and
        // their keys collect for the same next entry.
        case State::FirstKey:
            if (c == '\0') {
                pushKey(start, p);
                state = State::Done;
            } else if (c == ';') {
                pushKey(start, p);
                start = p + 1;
                state = State::NextKey;
            } else if (c == '\n') {
                pushKey(start, p);
                state = State::LineStart;
            }
            break;
        case State::NextKey:
            if (c == ';') {
                pushKey(start, p);
                start = p + 1;
            } else if (c == '\n') {
                pushKey(start, p);
                state = State::LineStart;
            }
            break;
        case State::Done:
            break;
        }
    }
}

void Document::pushKey(const char* begin, const char* end)
{
    // A key repeated before one entry is recorded once, so that entry's index enters the key's
    // list only once.
    const QString key = normalizeKey(decode(begin, end));
    if (!m_pendingSet.contains(key)) {
        m_pendingSet.insert(key);
        m_pendingKeys.append(key);
    }
}

void Document::pushEntry(const char* begin, const char* end)
{
    // The new index is the largest so far, so appending keeps every list in m_keys ascending and
    // free of duplicates, which the binary search in getEntries needs. An entry with no key line
    // before it is stored, but no query finds it.
    m_entries.append(decode(begin, end));
    const int index = m_entries.size() - 1;
    for (const QString& key : qAsConst(m_pendingKeys)) {
        m_keys[key].append(index);
    }
    // Cleared so these keys tag only this entry.
    m_pendingKeys.clear();
    m_pendingSet.clear();
}

QStringList Document::getEntries(QStringList keys) const
{
    if (keys.isEmpty()) {
        return {};
    }
    const auto firstList = m_keys.constFind(normalizeKey(keys.first()));
    if (firstList == m_keys.cend()) {
        return {};
    }
    // The first key's list is the starting set; each further key keeps only indexes that are also
    // in its own list, and an unknown key empties the result at once. For example, a → [0,2,5] and
    // b → [2,3,5] give [2,5].
    QVector<int> candidates = *firstList;
    for (int k = 1; k < keys.size() && !candidates.isEmpty(); ++k) {
        const auto list = m_keys.constFind(normalizeKey(keys.at(k)));
        if (list == m_keys.cend()) {
            return {};
        }
        // Index lists are ascending, so membership is a binary search.
        const QVector<int>& indexes = *list;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&indexes](int i) {
                                            return !std::binary_search(indexes.cbegin(),
                                                                       indexes.cend(), i);
                                        }),
                         candidates.end());
    }
    QStringList result;
    result.reserve(candidates.size());
    // remove_if keeps the order of the survivors, so candidates stay ascending and the entries
    // come out in document order.
    for (int i : qAsConst(candidates)) {
        result.append(m_entries.at(i));
    }
    return result;
}

} // namespace text
