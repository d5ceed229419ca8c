// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector3D>

namespace geo {
class Location;
class Object;
} // namespace geo

namespace cli {

// Bad usage: one line on stderr, status 2.
[[noreturn]] void usageError(const QString& message);

// Prints to stdout with a final line break; a failed write ends the program (status 1).
void print(const QString& text);

// A failure that is not the user's: one line on stderr, status 1.
[[noreturn]] void failure(const QString& message);

// Prints to stderr with a final line break.
void printError(const QString& text);

// Adds --lon and --lat to a command's parser; bothRequired where a command needs the two.
void addCoordinateOptions(QCommandLineParser& parser, bool bothRequired = false);
// The coordinates given, checked, when at least one of them is (a missing one is 0).
bool coordinatesFromOptions(const QCommandLineParser& parser, double& longitude, double& latitude);
// Adds --lon, --lat and --city to a command's parser.
void addObserverOptions(QCommandLineParser& parser);
// The observer chosen by the options, as the window's single-precision vector: --city, or
// --lon/--lat, or else the location the program has stored.
QVector3D observerFromOptions(const QCommandLineParser& parser);
// The city "Name[, Region][, Country]" names; unknown or ambiguous ends the program (status 2)
// with the candidates.
geo::Location cityFromText(const QString& text);

// The program's location database and stored location, read on first use.
geo::Object& locations();
// Ends the program (status 1) when the location database is missing or empty.
void requireDatabase();

// Ends the program (status 2) when date lies outside the dates the ephemeris covers; what names
// the option, text is what was given.
void requireSupportedDate(const QDate& date, const QString& what, const QString& text);

// Parses the command's arguments, which must hold exactly `positional` plain arguments;
// --help prints the help and exits 0.
void parseOrFail(QCommandLineParser& parser, const QStringList& arguments, int positional = 0);

double parseNumber(const QString& text, const QString& option);
QDateTime parseLocalDateTime(const QString& text, const QString& option);

int ephemerisCommand(const QStringList& arguments);
int monthCommand(const QStringList& arguments);
int searchCommand(const QStringList& arguments);
int citiesCommand(const QStringList& arguments);
int nearestCommand(const QStringList& arguments);
int icsCommand(const QStringList& arguments);

} // namespace cli
