// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/ephemeris.h"
#include "astro/primitives.h"
#include "astro/searchmodel.h"
#include "cli/common.h"
#include "cli/json.h"
#include "cli/records.h"

#include <QEventLoop>

#include <memory>
#include <vector>

namespace cli {

namespace {

// Trims spaces, reads a whole number and checks it against the inclusive range: " 7 " with 0 to 31
// gives 7, while "32", "7.5" or "seven" bring the usage error, which quotes the text untrimmed.
int parseInteger(const QString& text, const QString& option, int low, int high)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < low || v > high) {
        usageError(QStringLiteral("%1 needs a whole number from %2 to %3, not '%4'")
                       .arg(option)
                       .arg(low)
                       .arg(high)
                       .arg(text));
    }
    return v;
}

} // namespace

int searchCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Searches forward for days whose 00:00 Moon is in a lunar day and/or sign and prints\n"
        "the results as the JSON list \"results\" of {\"timeout\", \"record\"} in arrival order."));
    parser.addOption({QStringLiteral("from"), QStringLiteral("First day examined, yyyy-MM-dd (required)."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("lunar-day"),
                      QStringLiteral("Wanted lunar day 1 to 30; 0 (default) or 31 for any."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("sign"),
                      QStringLiteral("Wanted sign 0 (Aries) to 11 (Pisces); -1 (default) or 12 for any."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("results"),
                      QStringLiteral("Number of results, 0 to 100 (default 1)."), QStringLiteral("N")});
    addObserverOptions(parser);
    parseOrFail(parser, arguments);

    // QCommandLineParser has no notion of a required option, so --from is checked by hand.
    if (!parser.isSet(QStringLiteral("from"))) {
        usageError(QStringLiteral("--from is required"));
    }
    const QString fromText = parser.value(QStringLiteral("from"));
    const QDate from = QDate::fromString(fromText, QStringLiteral("yyyy-MM-dd"));
    if (!from.isValid()) {
        usageError(QStringLiteral("--from needs a date as yyyy-MM-dd, not '%1'").arg(fromText));
    }
    requireSupportedDate(from, QStringLiteral("--from"), fromText);
    // Unset options take the values that mean any lunar day and any sign; the ranges also admit 31
    // and 12, the other spellings of any, which pass on to the model as they are.
    const int lunarDay = parser.isSet(QStringLiteral("lunar-day"))
                             ? parseInteger(parser.value(QStringLiteral("lunar-day")), QStringLiteral("--lunar-day"), 0, 31)
                             : 0;
    const int sign = parser.isSet(QStringLiteral("sign"))
                         ? parseInteger(parser.value(QStringLiteral("sign")), QStringLiteral("--sign"), -1, 12)
                         : -1;
    // One result unless asked; 0 is allowed and yields an empty list.
    const int results = parser.isSet(QStringLiteral("results"))
                            ? parseInteger(parser.value(QStringLiteral("results")), QStringLiteral("--results"), 0, 100)
                            : 1;

    astro::Calculation calculation;
    calculation.setBody(QStringLiteral("moon"));
    calculation.setObserverVector(observerFromOptions(parser));
    astro::SearchModel model;
    model.setCalculation(&calculation);

    // Each result keeps its timeout flag and owns its record, which the document writes after the
    // loop ends and frees when the command returns.
    std::vector<std::pair<bool, std::unique_ptr<astro::Ephemeris>>> found;
    QEventLoop loop;
    QObject::connect(&model, &astro::SearchModel::searchResult, &loop,
                     [&](astro::Ephemeris* record, bool timeout) {
                         // The raw pointer from the signal becomes the pair's unique_ptr here.
                         found.emplace_back(timeout, record);
                         // Every slot asked for arrives, past the ephemeris's range as a
                         // timeout without a record.
                         if (int(found.size()) >= results) {
                             loop.quit();
                         }
                     });
    // With zero results nothing would ever quit the loop, so the search and the wait are skipped
    // and the list stays empty.
    if (results > 0) {
        // A date the zone skipped whole has no instant: the search starts on the next day.
        const QDateTime start = astro::firstInstantFrom(from);
        if (!start.isValid()) {
            usageError(QStringLiteral("--from %1 has no local time in this time zone").arg(fromText));
        }
        model.search(start, lunarDay, sign, results);
        loop.exec();
    }

    JsonWriter json;
    json.beginDocument().key(QStringLiteral("results")).beginArray();
    // Results are written in arrival order, each as an object of its timeout flag and its record.
    for (const auto& [timeout, record] : found) {
        json.beginObject();
        json.key(QStringLiteral("timeout")).value(timeout);
        json.key(QStringLiteral("record"));
        writeEphemeris(json, *record);
        json.endObject();
    }
    json.endArray().endObject();
    print(json.text());
    return 0;
}

} // namespace cli
