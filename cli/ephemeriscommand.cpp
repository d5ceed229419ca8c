// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/ephemeris.h"
#include "cli/common.h"
#include "cli/json.h"
#include "cli/records.h"

#include <QEventLoop>

#include <memory>

namespace cli {

int ephemerisCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the Moon at one local instant as one JSON object."));
    parser.addOption({QStringLiteral("at"),
                      QStringLiteral("Local date and time, yyyy-MM-ddTHH:mm[:ss] (default now)."),
                      QStringLiteral("TIME")});
    addObserverOptions(parser);
    parseOrFail(parser, arguments);

    // Without --at, the current local time is used.
    const QDateTime at = parser.isSet(QStringLiteral("at"))
                             ? parseLocalDateTime(parser.value(QStringLiteral("at")), QStringLiteral("--at"))
                             : QDateTime::currentDateTime();
    // Without --at the option's text is empty; it appears only in the message.
    requireSupportedDate(at.date(), QStringLiteral("--at"), parser.value(QStringLiteral("at")));

    // The very path the window takes: one calculation for the Moon, the full ephemeris,
    // and the record delivered by signal.
    astro::Calculation calculation;
    calculation.setBody(QStringLiteral("moon"));
    calculation.setObserverVector(observerFromOptions(parser));

    std::unique_ptr<astro::Ephemeris> record;
    QEventLoop loop;
    // The handler takes ownership of the record and ends the loop; it is connected before the
    // calculation starts so the record is caught.
    QObject::connect(&calculation, &astro::Calculation::ephemerisCalculated, &loop,
                     [&](astro::Ephemeris* e) {
                         record.reset(e);
                         loop.quit();
                     });
    calculation.fullEphemeris(at);
    // Blocks until the handler quits; record is then dereferenced, relying on the signal having
    // delivered it.
    loop.exec();

    // Read back from the calculation, which holds the observer set above.
    const astro::Position observer = calculation.observer();
    JsonWriter json;
    // Opens the object with its "format" member; endObject closes it.
    json.beginDocument();
    writeEphemerisFields(json, *record);
    writeObserver(json, observer);
    json.endObject();
    print(json.text());
    return 0;
}

} // namespace cli
