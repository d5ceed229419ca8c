// SPDX-License-Identifier: AGPL-3.0-or-later
#include "export/calendarfile.h"

#include "export/icswriter.h"

#include <QSaveFile>

#include <cmath>

namespace ical {

namespace {

QString phaseName(MoonEvent::Type type)
{
    switch (type) {
    case MoonEvent::NewMoon:
        return QStringLiteral("New Moon");
    case MoonEvent::FirstQuarter:
        return QStringLiteral("First Quarter");
    case MoonEvent::FullMoon:
        return QStringLiteral("Full Moon");
    case MoonEvent::ThirdQuarter:
        return QStringLiteral("Third Quarter");
    default:
        return QString();
    }
}

QString kindKey(MoonEvent::Type type)
{
    switch (type) {
    case MoonEvent::NewMoon:
        return QStringLiteral("new-moon");
    case MoonEvent::FirstQuarter:
        return QStringLiteral("first-quarter");
    case MoonEvent::FullMoon:
        return QStringLiteral("full-moon");
    case MoonEvent::ThirdQuarter:
        return QStringLiteral("third-quarter");
    case MoonEvent::VoidOfCourse:
        return QStringLiteral("void");
    case MoonEvent::Ingress:
        return QStringLiteral("ingress");
    case MoonEvent::Day:
        return QStringLiteral("day");
    }
    return QString();
}

QString sign(int zodiac)
{
    return zodiacName(zodiac) + QLatin1Char(' ') + zodiacGlyph(zodiac);
}

QString coordinate(double value, char positive, char negative)
{
    return QString::number(std::fabs(value), 'f', 4) + QLatin1Char(value < 0 ? negative : positive);
}

QString placeText(const Place& place)
{
    const QString where = coordinate(place.latitude, 'N', 'S') + QLatin1Char(' ') +
                          coordinate(place.longitude, 'E', 'W');
    return place.name.isEmpty() ? where
                                : place.name + QStringLiteral(" (") + where + QLatin1Char(')');
}

} // namespace

QString placeKey(const Place& place)
{
    return coordinate(place.latitude, 'N', 'S') + coordinate(place.longitude, 'E', 'W');
}

QString eventUid(const MoonEvent& event, const Place& place)
{
    const QString when = event.type == MoonEvent::Day ? IcsWriter::dateStamp(event.day)
                                                      : IcsWriter::utcStamp(event.start);
    return kindKey(event.type) + QLatin1Char('-') + when + QLatin1Char('-') + placeKey(place) +
           QStringLiteral("@quillaret");
}

QString eventSummary(const MoonEvent& event)
{
    switch (event.type) {
    case MoonEvent::NewMoon:
    case MoonEvent::FirstQuarter:
    case MoonEvent::FullMoon:
    case MoonEvent::ThirdQuarter:
        return phaseName(event.type) + QStringLiteral(" in ") + sign(event.zodiac);
    case MoonEvent::VoidOfCourse:
        return QStringLiteral("Moon void of course");
    case MoonEvent::Ingress:
        return QStringLiteral("Moon enters ") + sign(event.zodiac);
    case MoonEvent::Day: {
        QString text = QStringLiteral("Lunar day %1").arg(event.lunarDay);
        if (event.secondLunarDay != event.lunarDay) {
            text += QStringLiteral("-%1").arg(event.secondLunarDay);
        }
        text += QStringLiteral(" \u00b7 ") + sign(event.zodiac);
        if (event.secondZodiac != event.zodiac) {
            text += QStringLiteral(" \u2192 ") + sign(event.secondZodiac);
        }
        return text;
    }
    }
    return QString();
}

QString eventDescription(const MoonEvent& event, const Place& place)
{
    QString text;
    switch (event.type) {
    case MoonEvent::VoidOfCourse:
        text = QStringLiteral("The Moon is void of course in %1 until it enters %2.")
                   .arg(sign(event.zodiac), sign(event.secondZodiac));
        break;
    case MoonEvent::Day:
        text = QStringLiteral(
                   "At 00:00: lunar day %1, Moon in %2.\nAt 23:59: lunar day %3, Moon in %4.")
                   .arg(event.lunarDay)
                   .arg(sign(event.zodiac))
                   .arg(event.secondLunarDay)
                   .arg(sign(event.secondZodiac));
        break;
    default:
        text = eventSummary(event) + QLatin1Char('.');
        break;
    }
    return text + QStringLiteral("\nFor ") + placeText(place) + QLatin1Char('.');
}

QByteArray writeCalendar(const QVector<MoonEvent>& events, const Place& place,
                         const QDateTime& stamp)
{
    IcsWriter out;
    out.beginCalendar(QStringLiteral("-//Tamvir//Quillaret " QUILLARET_EXPORT_VERSION "//EN"),
                      QStringLiteral("Moon \u2013 ") +
                          (place.name.isEmpty() ? placeText(place) : place.name));
    const QString geo = QString::number(place.latitude, 'f', 6) + QLatin1Char(';') +
                        QString::number(place.longitude, 'f', 6);
    for (const MoonEvent& event : events) {
        out.beginEvent();
        out.raw(QStringLiteral("UID"), eventUid(event, place));
        out.utc(QStringLiteral("DTSTAMP"), stamp);
        if (event.type == MoonEvent::Day) {
            out.date(QStringLiteral("DTSTART"), event.day);
            out.date(QStringLiteral("DTEND"), event.day.addDays(1));
        } else {
            out.utc(QStringLiteral("DTSTART"), event.start);
            if (event.end.isValid()) {
                out.utc(QStringLiteral("DTEND"), event.end);
            }
        }
        out.text(QStringLiteral("SUMMARY"), eventSummary(event));
        out.text(QStringLiteral("DESCRIPTION"), eventDescription(event, place));
        if (!place.name.isEmpty()) {
            out.text(QStringLiteral("LOCATION"), place.name);
        }
        out.raw(QStringLiteral("GEO"), geo);
        out.raw(QStringLiteral("TRANSP"), QStringLiteral("TRANSPARENT"));
        out.endEvent();
    }
    out.endCalendar();
    return out.data();
}

bool saveCalendarFile(const QString& path, const QByteArray& data, QString& error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("No file name given.");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        error = QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace ical
