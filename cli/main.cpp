// SPDX-License-Identifier: AGPL-3.0-or-later
// quillaret-cli: the program's computations without the window, over the same classes.
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "cli/common.h"
#include "global/platform.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

const char* const Usage =
    "Usage: quillaret-cli COMMAND [OPTIONS]\n"
    "       quillaret-cli --help | --version\n"
    "\n"
    "Commands:\n"
    "  ephemeris   the Moon at one local instant\n"
    "  month       the 42 cells of a month's calendar grid\n"
    "  search      days with a wanted lunar day and/or sign\n"
    "  cities      cities whose name holds a text, ranked as the location form lists them\n"
    "  nearest     the city nearest to a point, as the world map finds it\n"
    "  ics         the Moon's events of a range of days as an iCalendar file\n"
    "\n"
    "Local times are in the process's time zone (the TZ environment variable).\n"
    "The observer is --city \"Name[, Region][, Country]\", or --lon and --lat, or else the\n"
    "location the program has stored.\n"
    "Every command but ics prints one JSON document (see quillaret-cli(1)).\n"
    "Run 'quillaret-cli COMMAND --help' for a command's options.";

} // namespace

int main(int argc, char* argv[])
{
    // An update the window was installing when it died is completed before anything is read.
    global::platform::finishInterruptedUpdate(argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillaret-cli"));
    // The program's debug lines (the database's "parsed ..." and the like) are not a command's
    // output; --verbose shows them. Failures still reach stderr.
    QLoggingCategory::setFilterRules(QStringLiteral("quillaret.*.debug=false"));

    QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (command.isEmpty()) {
        cli::printError(QString::fromLatin1(Usage));
        return 2;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        cli::print(QString::fromLatin1(Usage));
        return 0;
    }
    if (command == QLatin1String("--version") || command == QLatin1String("version")) {
        cli::print(QStringLiteral("quillaret-cli " QUILLARET_VERSION));
        return 0;
    }
    // The parser sees "quillaret-cli COMMAND" as the program, which its help shows.
    arguments.removeAt(1);
    arguments[0] = QStringLiteral("quillaret-cli ") + command;

    astro::init();
    astro::registerMetaTypes();

    if (command == QLatin1String("ephemeris")) {
        return cli::ephemerisCommand(arguments);
    }
    if (command == QLatin1String("month")) {
        return cli::monthCommand(arguments);
    }
    if (command == QLatin1String("search")) {
        return cli::searchCommand(arguments);
    }
    if (command == QLatin1String("cities")) {
        return cli::citiesCommand(arguments);
    }
    if (command == QLatin1String("nearest")) {
        return cli::nearestCommand(arguments);
    }
    if (command == QLatin1String("ics")) {
        return cli::icsCommand(arguments);
    }
    cli::usageError(QStringLiteral("unknown command '%1' (try --help)").arg(command));
}
