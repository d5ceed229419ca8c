// SPDX-License-Identifier: AGPL-3.0-or-later
#include "export/icswriter.h"

namespace ical {

// Builds an iCalendar stream in m_data, one content line at a time. Callers open the calendar,
// write each event between beginEvent and endEvent, and then close the calendar. No order is
// enforced here. Every property passes through line(), which encodes to UTF-8 and folds. text()
// escapes its value, while raw(), utc() and date() write theirs as given.
void IcsWriter::beginCalendar(const QString& productId, const QString& name)
{
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    // PRODID goes out unescaped, so the caller must pass a final value.
    raw(QStringLiteral("PRODID"), productId);
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    line(QStringLiteral("METHOD:PUBLISH"));
    if (!name.isEmpty()) {
        text(QStringLiteral("X-WR-CALNAME"), name);
    }
}

void IcsWriter::endCalendar()
{
    line(QStringLiteral("END:VCALENDAR"));
}

void IcsWriter::beginEvent()
{
    line(QStringLiteral("BEGIN:VEVENT"));
}

void IcsWriter::endEvent()
{
    line(QStringLiteral("END:VEVENT"));
}

void IcsWriter::text(const QString& name, const QString& value)
{
    line(name + QLatin1Char(':') + escapeText(value));
}

void IcsWriter::raw(const QString& name, const QString& value)
{
    line(name + QLatin1Char(':') + value);
}

void IcsWriter::utc(const QString& name, const QDateTime& time)
{
    raw(name, utcStamp(time));
}

void IcsWriter::date(const QString& name, const QDate& day)
{
    // The DATE parameter rides on the name, so it lands before the colon:
    // "DTSTART;VALUE=DATE:20270113".
    raw(name + QStringLiteral(";VALUE=DATE"), dateStamp(day));
}

void IcsWriter::line(const QString& content)
{
    // Folding works on the UTF-8 octets, because the length limit counts octets, not characters.
    m_data += fold(content.toUtf8());
}

QString IcsWriter::escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case ';':
            out += QStringLiteral("\\;");
            break;
        case ',':
            out += QStringLiteral("\\,");
            break;
        case '\r':
            // "a\r\nb" becomes "a\nb" with one escaped break. A lone CR or LF also becomes one.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i; // CRLF is one break
            }
            out += QStringLiteral("\\n");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += c;
            break;
        default:
            // Other C0 controls and DEL are dropped, while tab is kept.
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f) {
                out += c;
            }
            break;
        }
    }
    return out;
}

QByteArray IcsWriter::fold(const QByteArray& line)
{
    const auto isContinuation = [&line](int i) {
        // A UTF-8 continuation octet has the form 10xxxxxx.
        return (static_cast<unsigned char>(line.at(i)) & 0xC0) == 0x80;
    };
    QByteArray out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    int pos = 0;
    int room = LineOctets;
    // Example: a 200-octet ASCII line gives 75 octets, then a space and 74 octets, then a space
    // and the last 51.
    while (line.size() - pos > room) {
        int cut = pos + room;
        // Back up to the start of the character the cut would split.
        while (cut > pos && isContinuation(cut)) {
            --cut;
        }
        // Every octet back to pos was a continuation, so no character start was found.
        if (cut == pos) {
            cut = pos + room; // not UTF-8 at all; cut where the octets say
        }
        out += line.mid(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        room = LineOctets - 1; // the leading space counts
    }
    out += line.mid(pos);
    out += "\r\n";
    return out;
}

QString IcsWriter::utcStamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMddTHHmmss")) + QLatin1Char('Z');
}

QString IcsWriter::dateStamp(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace ical
