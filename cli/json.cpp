// SPDX-License-Identifier: AGPL-3.0-or-later
#include "cli/json.h"

#include "astro/primitives.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

void JsonWriter::separate()
{
    // m_needComma is true after a value or a closed container and false after an opening bracket
    // or a key, so only a sibling gets a comma.
    if (m_needComma) {
        m_text += QLatin1Char(',');
    }
}

JsonWriter& JsonWriter::beginDocument()
{
    beginObject();
    // Every document starts with the format member: {"format":...
    return key(QStringLiteral("format")).value(Format);
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    m_text += QLatin1Char('{');
    // Cleared so the first member of the object gets no comma.
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_text += QLatin1Char('}');
    // Set so a sibling written after the object is preceded by a comma.
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    m_text += QLatin1Char('[');
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_text += QLatin1Char(']');
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::key(const QString& name)
{
    separate();
    m_text += quoted(name) + QLatin1Char(':');
    // Cleared so the value follows the colon with no comma.
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::value(double v)
{
    return number(v);
}

JsonWriter& JsonWriter::value(float v)
{
    // A float keeps its own shortest text rather than being widened: 0.1f is written as 0.1, not
    // 0.10000000149011612.
    return number(v);
}

// The shortest text that reads back as the same value; null where JSON has no number.
template <typename T>
JsonWriter& JsonWriter::number(T v)
{
    if (!std::isfinite(v)) {
        // NaN and infinities become null, which separates itself.
        return null();
    }
    separate();
    char buffer[64];
    // 64 characters hold the shortest text of any double or float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    m_text += QString::fromLatin1(buffer, int(result.ptr - buffer));
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(int v)
{
    separate();
    m_text += QString::number(v);
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(bool v)
{
    separate();
    m_text += v ? QStringLiteral("true") : QStringLiteral("false");
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(const QString& v)
{
    separate();
    m_text += quoted(v);
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(const QDateTime& v)
{
    // An invalid time becomes null.
    return v.isValid() ? value(isoTime(v)) : null();
}

QString JsonWriter::isoTime(const QDateTime& v)
{
    // The offset in force at that instant, so a wall-clock time that occurs twice (the hour
    // repeated when daylight saving ends) still names one instant.
    const QDateTime local = astro::exactLocalTime(v);
    const int offset = local.offsetFromUtc();
    const int magnitude = std::abs(offset);
    // Pads to two digits, so 5 becomes "05".
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                   (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + two(magnitude / 3600) +
                   QLatin1Char(':') + two(magnitude / 60 % 60);
    // Local mean time of old dates (Berlin before 1893: +00:53:28) keeps its seconds, or the
    // text would name another instant.
    if (magnitude % 60 != 0) {
        // 3208 % 60 = 28, giving "+00:53:28".
        text += QLatin1Char(':') + two(magnitude % 60);
    }
    return text;
}

JsonWriter& JsonWriter::null()
{
    separate();
    m_text += QStringLiteral("null");
    m_needComma = true;
    return *this;
}

QString JsonWriter::quoted(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    return out + QLatin1Char('"');
}
