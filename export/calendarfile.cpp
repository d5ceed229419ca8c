// SPDX-License-Identifier: AGPL-3.0-or-later
#include "export/calendarfile.h"

#include "export/icswriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ical {

namespace {

// Only the four phase types have a name; any other type gives an empty string, and eventSummary
// calls this only for the four.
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

// The kind opens each UID, so events of different types at the same instant and place still get
// different UIDs.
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

// Four decimals of the absolute value and a hemisphere letter chosen by the raw sign: 12.345 with
// 'E' and 'W' gives "12.3450E", -33.5 with 'N' and 'S' gives "33.5000S", and 0 counts as positive.
QString coordinate(double value, char positive, char negative)
{
    return QString::number(std::fabs(value), 'f', 4) + QLatin1Char(value < 0 ? negative : positive);
}

// A named place reads like "Home (12.3450N 45.6789E)"; an unnamed one is only the coordinates.
QString placeText(const Place& place)
{
    const QString where = coordinate(place.latitude, 'N', 'S') + QLatin1Char(' ') +
                          coordinate(place.longitude, 'E', 'W');
    return place.name.isEmpty() ? where
                                : place.name + QStringLiteral(" (") + where + QLatin1Char(')');
}

} // namespace

// The coordinates with no space, such as "12.3450N45.6789E", so the same event exported for two
// places gets two UIDs.
QString placeKey(const Place& place)
{
    return coordinate(place.latitude, 'N', 'S') + coordinate(place.longitude, 'E', 'W');
}

// The UID is kind, time and place joined by dashes plus a fixed domain: a day event is keyed by
// its date, any other by the UTC stamp of its start.
QString eventUid(const MoonEvent& event, const Place& place)
{
    const QString when = event.type == MoonEvent::Day ? IcsWriter::dateStamp(event.day)
                                                      : IcsWriter::utcStamp(event.start);
    return kindKey(event.type) + QLatin1Char('-') + when + QLatin1Char('-') + placeKey(place) +
           QStringLiteral("@quillaret");
}

// A day event shows a second lunar day or sign only when it differs, so lunar days 5 and 6 in one
// sign give "Lunar day 5-6 · " and that sign.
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

// Void periods and days get sentences of their own, any other type its summary with a full stop;
// every description then ends with the place on a new line.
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

// Builds the whole iCalendar text in memory, one event per entry in the order given, all with the
// same DTSTAMP.
QByteArray writeCalendar(const QVector<MoonEvent>& events, const Place& place,
                         const QDateTime& stamp)
{
    IcsWriter out;
    out.beginCalendar(QStringLiteral("-//Tamvir//Quillaret " QUILLARET_EXPORT_VERSION "//EN"),
                      QStringLiteral("Moon \u2013 ") +
                          (place.name.isEmpty() ? placeText(place) : place.name));
    // GEO takes latitude then longitude as signed numbers split by a semicolon, as iCalendar
    // defines it, so no hemisphere letters are used here.
    const QString geo = QString::number(place.latitude, 'f', 6) + QLatin1Char(';') +
                        QString::number(place.longitude, 'f', 6);
    QSet<QString> usedUids;
    for (const MoonEvent& event : events) {
        out.beginEvent();
        // Two events of one kind may start in the same second (two void periods, one right
        // after a short other); each still needs a UID of its own, or a calendar keeps one.
        QString uid = eventUid(event, place);
        // Each retry rebuilds the UID and inserts the suffix before the '@', so a third
        // "void-…@quillaret" becomes "void-…-3@quillaret" rather than piling suffixes up.
        for (int n = 2; usedUids.contains(uid); ++n) {
            uid = eventUid(event, place);
            uid.insert(uid.indexOf(QLatin1Char('@')), QStringLiteral("-%1").arg(n));
        }
        usedUids.insert(uid);
        out.raw(QStringLiteral("UID"), uid);
        out.utc(QStringLiteral("DTSTAMP"), stamp);
        // A day is an all-day event; iCalendar's DTEND is exclusive, so it is the following date.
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

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Loops over partial writes and retries calls cut short by a signal; on any other error it returns
// false with errno still set for the caller. Empty data writes nothing and succeeds.
bool writeAll(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// A character device or FIFO takes the data as it is; it is never replaced by a file.
bool writeToStream(const QString& path, const QByteArray& data, bool fifo, QString& error)
{
    // A FIFO nobody reads would hold the open for good.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CLOEXEC | O_NOCTTY | (fifo ? O_NONBLOCK : 0));
    if (fd < 0) {
        error = QStringLiteral("Cannot write '%1': %2")
                    .arg(path, errno == ENXIO ? QStringLiteral("nobody reads from it")
                                              : systemError(errno));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool written = writeAll(fd, data);
    // errno is saved before close, which may change it, so the message names the write's error.
    const int saved = errno;
    ::close(fd);
    if (!written) {
        error = QStringLiteral("Cannot write '%1': %2").arg(path, systemError(saved));
    }
    return written;
}

// A regular file (or none yet) is replaced at once: a reader sees the old one or the new one.
bool replaceFile(const QString& path, const QByteArray& data, QString& error)
{
    // The temporary sits in the same directory, hidden by a leading dot, so the rename stays
    // inside one file system: "/tmp/moon.ics" gives "/tmp/.moon.ics.XXXXXX", whose X's mkostemp
    // replaces.
    const QFileInfo info(path);
    QByteArray temporary =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) +
        ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("Cannot write '%1': %2").arg(path, systemError(errno));
        return false;
    }
    // Keep the mode of the file replaced; a new one gets the usual mode for documents.
    struct stat old = {};
    mode_t mode = 0666;
    if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
        // The mask keeps the permission and special bits and drops the file-type bits of st_mode.
        mode = old.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set and put back; with a mask of 022 the
        // new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // Data, mode and fsync come before the rename so the name never points at an incomplete file;
    // the && chain stops at the first failure, whose errno is kept.
    bool ok = writeAll(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int saved = errno;
    // A close error counts only when everything before it succeeded, so an earlier error's errno
    // is not overwritten.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        saved = errno;
    }
    // On any failure the temporary is removed, and the file at the path, if any, is left as it
    // was.
    if (!ok) {
        ::unlink(temporary.constData());
        error = QStringLiteral("Cannot write '%1': %2").arg(path, systemError(saved));
    }
    return ok;
}

} // namespace

// notAFile, when given, is reset first and set only for an existing path that is neither a regular
// file, a character device nor a FIFO, such as a directory.
bool saveCalendarFile(const QString& path, const QByteArray& data, QString& error,
                      bool* notAFile)
{
    if (notAFile) {
        *notAFile = false;
    }
    if (path.isEmpty()) {
        error = QStringLiteral("No file name given.");
        return false;
    }
    struct stat info = {};
    // stat follows symbolic links, so a link to a regular file counts as one and replaceFile's
    // rename then puts a regular file in the link's place; a path stat cannot reach goes to
    // replaceFile too.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            return writeToStream(path, data, S_ISFIFO(info.st_mode), error);
        }
        error = QStringLiteral("Cannot write '%1': not a file").arg(path);
        if (notAFile) {
            *notAFile = true;
        }
        return false;
    }
    return replaceFile(path, data, error);
}

} // namespace ical
