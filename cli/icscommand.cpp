// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "cli/common.h"
#include "export/calendarfile.h"
#include "export/moonevents.h"
#include "geo/location.h"
#include "geo/object.h"

#include <QFile>

#include <atomic>

namespace cli {

namespace {

QDate dateOption(const QCommandLineParser& parser, const QString& name)
{
    // The parser takes the name without dashes; the dashes are added only for messages.
    const QString option = QStringLiteral("--") + name;
    if (!parser.isSet(name)) {
        usageError(QStringLiteral("%1 is required (yyyy-MM-dd)").arg(option));
    }
    const QString text = parser.value(name);
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        usageError(QStringLiteral("%1 needs a date as yyyy-MM-dd, not '%2'").arg(option, text));
    }
    // Only the exact form yyyy-MM-dd passes, and the date must exist, so 2023-02-30 is a usage
    // error.
    return date;
}

} // namespace

int icsCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the Moon's events of a range of days as an iCalendar (RFC 5545) file, with\n"
        "times in UTC, for importing into a calendar program. The days are those of the local\n"
        "time zone (the TZ environment variable)."));
    parser.addOption({QStringLiteral("from"), QStringLiteral("First day, yyyy-MM-dd (required)."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("to"),
                      QStringLiteral("Last day, yyyy-MM-dd (required); at most ten years on."),
                      QStringLiteral("DATE")});
    parser.addOption(
        {QStringLiteral("events"),
         QStringLiteral("Kinds of events, comma-separated: phases, void, ingress, days\n"
                        "(default phases,void,ingress)."),
         QStringLiteral("LIST")});
    parser.addOption(
        {QStringLiteral("output"),
         QStringLiteral("File to write (replaced atomically); default standard output."),
         QStringLiteral("FILE")});
    addObserverOptions(parser);
    parseOrFail(parser, arguments);

    const QDate from = dateOption(parser, QStringLiteral("from"));
    const QDate to = dateOption(parser, QStringLiteral("to"));
    // An empty text means the range is accepted; any other text is the usage message.
    const QString problem = ical::rangeProblem(from, to);
    if (!problem.isEmpty()) {
        usageError(problem);
    }
    // The defaults hold unless --events is given, and then it must parse in full.
    ical::EventKinds kinds = ical::EventKinds(ical::DefaultKinds);
    if (parser.isSet(QStringLiteral("events")) &&
        !ical::parseKinds(parser.value(QStringLiteral("events")), kinds)) {
        usageError(QStringLiteral("--events takes phases, void, ingress and days separated by "
                                  "commas, not '%1'")
                       .arg(parser.value(QStringLiteral("events"))));
    }
    // value is empty when --output is absent, so only an explicit empty name is an error: --output
    // "" ends with status 2.
    const QString output = parser.value(QStringLiteral("output"));
    if (parser.isSet(QStringLiteral("output")) && output.isEmpty()) {
        usageError(QStringLiteral("--output needs a file name"));
    }

    const QVector3D observer = observerFromOptions(parser);
    ical::Place place;
    place.longitude = double(observer.x());
    place.latitude = double(observer.y());
    // The place name comes from the city, or from the stored location when no option chose one;
    // with --lon or --lat it stays empty.
    if (parser.isSet(QStringLiteral("city"))) {
        // The same text gives the same city as in observerFromOptions, so the name matches the
        // coordinates.
        place.name = cityFromText(parser.value(QStringLiteral("city"))).shortName();
    } else if (!parser.isSet(QStringLiteral("lon")) && !parser.isSet(QStringLiteral("lat"))) {
        place.name = locations().location().shortName();
    }

    astro::Calculation calculation;
    calculation.setBody(QStringLiteral("moon"));
    calculation.setObserverVector(observer);
    // Never set, so the collection always runs to the end of the range.
    const std::atomic<bool> notCancelled{false};
    const QVector<ical::MoonEvent> events =
        ical::collectMoonEvents(calculation, from, to, kinds, notCancelled);
    // The current UTC time is passed as the file's creation stamp.
    const QByteArray data = ical::writeCalendar(events, place, QDateTime::currentDateTimeUtc());

    if (output.isEmpty()) {
        QFile out;
        // A short write or a failed flush ends with status 1.
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(data) != data.size() ||
            !out.flush()) {
            failure(QStringLiteral("cannot write to standard output"));
        }
        return 0;
    }
    QString error;
    bool notAFile = false;
    if (!ical::saveCalendarFile(output, data, error, &notAFile)) {
        // A path that is not a plain file is the user's error (status 2); any other failure is
        // status 1. usageError does not return, so failure is not reached after it.
        if (notAFile) {
            usageError(error);
        }
        failure(error);
    }
    return 0;
}

} // namespace cli
