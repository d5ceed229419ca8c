// SPDX-License-Identifier: AGPL-3.0-or-later
#include "cli/json.h"

#include "astro/primitives.h"

#include <charconv>
#include <cmath>

void JsonWriter::separate()
{
    if (m_needComma) {
        m_text += QLatin1Char(',');
    }
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    m_text += QLatin1Char('{');
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_text += QLatin1Char('}');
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
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::value(double v)
{
    return number(v);
}

JsonWriter& JsonWriter::value(float v)
{
    return number(v);
}

// The shortest text that reads back as the same value; null where JSON has no number.
template <typename T>
JsonWriter& JsonWriter::number(T v)
{
    if (!std::isfinite(v)) {
        return null();
    }
    separate();
    char buffer[64];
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
    if (!v.isValid()) {
        return null();
    }
    return value(astro::exactLocalTime(v).toString(QStringLiteral("yyyy-MM-ddTHH:mm")));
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
