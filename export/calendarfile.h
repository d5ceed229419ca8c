// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "export/moonevents.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

namespace ical {

// The observer the events were computed for: its name (may be empty) and its coordinates,
// which also go into every event's UID.
struct Place
{
    QString name;
    double latitude = 0.0;
    double longitude = 0.0;
};

// "52.5244N13.4105E": four decimals, the same for every export from the same place.
QString placeKey(const Place& place);
// Kind, instant and place: importing the same event twice updates it instead of adding it.
QString eventUid(const MoonEvent& event, const Place& place);
QString eventSummary(const MoonEvent& event);
QString eventDescription(const MoonEvent& event, const Place& place);

// The whole calendar. stamp is the DTSTAMP of every event (when the file was made).
QByteArray writeCalendar(const QVector<MoonEvent>& events, const Place& place,
                         const QDateTime& stamp);

// Writes a file atomically: a reader sees the old file or the whole new one, never a part. A
// character device or FIFO is written into as it is, never replaced; anything else that is no
// file (a folder, a socket) is refused with *notAFile set. On failure returns false with the
// reason in error.
bool saveCalendarFile(const QString& path, const QByteArray& data, QString& error,
                      bool* notAFile = nullptr);

} // namespace ical
