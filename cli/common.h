// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector3D>

namespace cli {

// Bad usage: one line on stderr, status 2.
[[noreturn]] void usageError(const QString& message);

// Prints to stdout with a final line break.
void print(const QString& text);

// Adds --lon and --lat to a command's parser.
void addObserverOptions(QCommandLineParser& parser);
// The observer chosen by the options, as the window's single-precision vector.
QVector3D observerFromOptions(const QCommandLineParser& parser);

// Parses the command's arguments, which must hold exactly `positional` plain arguments;
// --help prints the help and exits 0.
void parseOrFail(QCommandLineParser& parser, const QStringList& arguments, int positional = 0);

double parseNumber(const QString& text, const QString& option);
QDateTime parseLocalDateTime(const QString& text, const QString& option);

int ephemerisCommand(const QStringList& arguments);
int monthCommand(const QStringList& arguments);
int searchCommand(const QStringList& arguments);

} // namespace cli
