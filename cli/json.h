// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// A small JSON writer that keeps keys in the order they are written (QJsonObject sorts them).
class JsonWriter
{
public:
    // The version of the output's shape, written first in every document; raised whenever a
    // key changes meaning or a value its type.
    static constexpr int Format = 2;
    // Opens the document's object with its "format" key.
    JsonWriter& beginDocument();
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const QString& name);
    JsonWriter& value(double v);
    // Shortest text of the single-precision value (13.405, not 13.404999732971191).
    JsonWriter& value(float v);
    JsonWriter& value(int v);
    JsonWriter& value(bool v);
    JsonWriter& value(const QString& v);
    // ISO 8601 local time with seconds and offset ("2026-12-24T03:13:29+01:00"), or null for
    // an invalid date-time.
    JsonWriter& value(const QDateTime& v);
    static QString isoTime(const QDateTime& v);
    JsonWriter& null();

    const QString& text() const { return m_text; }

private:
    void separate();
    template <typename T>
    JsonWriter& number(T v);
    static QString quoted(const QString& s);

    QString m_text;
    bool m_needComma = false;
};
