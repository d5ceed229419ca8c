// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/ephemeris.h"
#include "astro/primitives.h"
#include "cli/common.h"
#include "cli/json.h"
#include "cli/records.h"

#include <QEventLoop>

namespace cli {

int monthCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the 42 cells of a month's calendar grid (Monday first) as the JSON list\n"
        "\"cells\", after the whole computation, void-of-course periods included."));
    parser.addPositionalArgument(QStringLiteral("month"), QStringLiteral("The month, YYYY-MM."));
    addObserverOptions(parser);
    parseOrFail(parser, arguments, 1);

    const QString text = parser.positionalArguments().value(0);
    // Appending "-01" turns the text into the month's first day, so the parse also checks it: a
    // month 13 or a text that is not numbers gives an invalid date and the usage error.
    const QDate month = QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!month.isValid()) {
        usageError(QStringLiteral("the month must be given as YYYY-MM, not '%1'").arg(text));
    }
    requireSupportedDate(month, QStringLiteral("the month"), text);

    // The calculation is fully set up before the model is given it, and lives in this stack frame
    // for as long as the model does.
    astro::Calculation calculation;
    calculation.setBody(QStringLiteral("moon"));
    calculation.setObserverVector(observerFromOptions(parser));
    astro::CalendarModel model;
    model.setCalculation(&calculation);

    QEventLoop loop;
    // Connected before the computation is triggered, so its completion cannot be missed.
    QObject::connect(&model, &astro::CalendarModel::entriesCompleted, &loop, &QEventLoop::quit);
    // When the model already holds this month, refresh starts the computation, since setting an
    // equal month is no change; either path ends in entriesCompleted.
    if (model.activeMonth() == month) {
        model.refresh();
    } else {
        model.setActiveMonth(month);
    }
    loop.exec();

    JsonWriter json;
    json.beginDocument().key(QStringLiteral("cells")).beginArray();
    // Cells is the grid's fixed size, so every index is written, each with its own day and two
    // records.
    for (int i = 0; i < astro::CalendarModel::Cells; ++i) {
        const astro::CalendarEntry entry = model.entry(i);
        json.beginObject();
        json.key(QStringLiteral("index")).value(i);
        // Every cell is a day that exists; past the ephemeris's range it has no record.
        json.key(QStringLiteral("day")).value(model.day(i).toString(Qt::ISODate));
        json.key(QStringLiteral("first"));
        // first and second are written as whole objects; a record without a valid time comes out
        // with all of its values null.
        writeEphemeris(json, *entry.first());
        json.key(QStringLiteral("second"));
        writeEphemeris(json, *entry.second());
        json.endObject();
    }
    json.endArray().endObject();
    print(json.text());
    return 0;
}

} // namespace cli
