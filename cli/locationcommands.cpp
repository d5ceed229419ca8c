// SPDX-License-Identifier: AGPL-3.0-or-later
#include "cli/common.h"
#include "cli/json.h"
#include "geo/object.h"

#include <QEventLoop>

#include <memory>

namespace cli {

namespace {

// Writes one location as an object of five keys in this fixed order, which JsonWriter keeps as
// written; longitude and latitude take whichever value overload their types pick.
void writeLocation(JsonWriter& json, const geo::Location& location)
{
    json.beginObject();
    json.key(QStringLiteral("longitude")).value(location.longitude());
    json.key(QStringLiteral("latitude")).value(location.latitude());
    json.key(QStringLiteral("name")).value(location.name());
    json.key(QStringLiteral("region")).value(location.region());
    json.key(QStringLiteral("country")).value(location.country());
    json.endObject();
}

} // namespace

// The search is asynchronous, so the command starts it, spins a local event loop until the list
// arrives, and only then writes the document.
int citiesCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the cities whose name contains LOOKUP (in any case, accents ignored) as the\n"
        "JSON list \"cities\", as the location form lists them: the stored location first,\n"
        "then the cities of that very name, those whose name starts with it, those with a word\n"
        "that starts with it, and the rest, each group the most populous first; 30 records at\n"
        "most."));
    parser.addPositionalArgument(
        QStringLiteral("LOOKUP"),
        QStringLiteral("Part of a city's name; \"\" lists the most populous cities."));
    parseOrFail(parser, arguments, 1);

    requireDatabase();
    // The window's road: the search runs on the pool and its list comes back by signal.
    geo::Object& geo = locations();
    // Owns the list the signal hands over, as a C++ receiver must, and frees it when the command
    // returns.
    std::unique_ptr<geo::LocationList> list;
    QEventLoop loop;
    // Connected before the search starts, so a list emitted at any point after the call is caught;
    // the loop is the connection's context object.
    QObject::connect(&geo, &geo::Object::searchCompleted, &loop, [&](geo::LocationList* result) {
        list.reset(result);
        loop.quit();
    });
    // The single positional argument goes to the search as given, so "" asks for the most populous
    // cities.
    geo.search(parser.positionalArguments().constFirst());
    loop.exec();

    JsonWriter json;
    json.beginDocument().key(QStringLiteral("cities")).beginArray();
    for (const geo::Location& location : list->locations()) {
        writeLocation(json, location);
    }
    // endArray closes "cities" and endObject closes the document object that beginDocument opened.
    json.endArray().endObject();
    print(json.text());
    return 0;
}

int nearestCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the city nearest to a point as the JSON value \"city\", as the world map finds it: the\n"
        "least sum of the differences in longitude and latitude, at most 30 degrees, with no\n"
        "wrap at 180 degrees; null when no city is that near."));
    addCoordinateOptions(parser, true);
    parseOrFail(parser, arguments);
    double longitude = 0.0;
    double latitude = 0.0;
    coordinatesFromOptions(parser, longitude, latitude);
    // Both options must be given: the zeros set above are not a point the user asked for.
    if (!parser.isSet(QStringLiteral("lon")) || !parser.isSet(QStringLiteral("lat"))) {
        usageError(QStringLiteral("nearest needs both --lon and --lat"));
    }

    requireDatabase();
    geo::Object& geo = locations();
    // Stays default-constructed until the answer comes; a found location replaces it whole.
    geo::Location near;
    QEventLoop loop;
    QObject::connect(&geo, &geo::Object::searchCoordsCompleted, &loop,
                     [&](const geo::Location& found) {
                         near = found;
                         loop.quit();
                     });
    geo.searchCoords(longitude, latitude);
    loop.exec();

    JsonWriter json;
    json.beginDocument().key(QStringLiteral("city"));
    // An empty name is how "no city within reach" shows here, and the key then holds null.
    if (near.name().isEmpty()) {
        json.null();
    } else {
        writeLocation(json, near);
    }
    json.endObject();
    print(json.text());
    return 0;
}

} // namespace cli
