// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace ical {

// Writes an iCalendar stream: UTF-8, CRLF line ends, long lines folded without cutting a
// character in two, property values escaped.
class IcsWriter
{
public:
    // The longest physical line, in octets, not counting the CRLF.
    static constexpr int LineOctets = 75;

    void beginCalendar(const QString& productId, const QString& name);
    void endCalendar();
    void beginEvent();
    void endEvent();

    // A property whose value is text: escaped here.
    void text(const QString& name, const QString& value);
    // A property whose value is already in its final form (numbers, codes, dates).
    void raw(const QString& name, const QString& value);
    void utc(const QString& name, const QDateTime& time);
    void date(const QString& name, const QDate& day);

    QByteArray data() const { return m_data; }

    // Backslash, semicolon, comma and line breaks escaped; other control characters dropped,
    // since a TEXT value may not hold them.
    static QString escapeText(const QString& text);
    // One content line (without its end) as physical lines, each ending in CRLF.
    static QByteArray fold(const QByteArray& line);
    // 20270113T041800Z
    static QString utcStamp(const QDateTime& time);
    // 20270113
    static QString dateStamp(const QDate& day);

private:
    void line(const QString& content);

    QByteArray m_data;
};

} // namespace ical
