// SPDX-License-Identifier: AGPL-3.0-or-later
#include "cli/common.h"

#include "astro/primitives.h"
#include "geo/object.h"
#include "global/object.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {

void usageError(const QString& message)
{
    // std::exit runs static destructors but does not unwind the stack, so no code after a call to
    // this runs and callers need no else branch.
    QTextStream(stderr) << "quillaret-cli: " << message << '\n';
    std::exit(2);
}

void print(const QString& text)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    // A full disk or a closed pipe shows only when the buffer goes out.
    errno = 0;
    out << text << '\n';
    out.flush();
    // Both the text stream and the C stream beneath it are checked, and the C stream is flushed
    // too, so an error either one reports ends the program with status 1.
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Copied at once, because building the message could change errno; when it is 0, a plain
        // "write error" is reported.
        const int error = errno;
        failure(QStringLiteral("cannot write the output: %1")
                    .arg(error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                    : QStringLiteral("write error")));
    }
}

void printError(const QString& text)
{
    QTextStream err(stderr);
    err.setCodec("UTF-8");
    // Unlike print, a failed write here is not checked.
    err << text << '\n';
}

void failure(const QString& message)
{
    QTextStream(stderr) << "quillaret-cli: " << message << '\n';
    std::exit(1);
}

void addCoordinateOptions(QCommandLineParser& parser, bool bothRequired)
{
    // The flag changes only the help text; coordinatesFromOptions still accepts either option
    // alone, so a command that needs both must check that itself.
    parser.addOption({QStringLiteral("lon"),
                      QStringLiteral("Longitude in degrees, east positive, -180 to 180 %1.")
                          .arg(bothRequired ? QStringLiteral("(required)")
                                            : QStringLiteral("(0 when only --lat is given)")),
                      QStringLiteral("DEG")});
    parser.addOption({QStringLiteral("lat"),
                      QStringLiteral("Latitude in degrees, north positive, -90 to 90 %1.")
                          .arg(bothRequired ? QStringLiteral("(required)")
                                            : QStringLiteral("(0 when only --lon is given)")),
                      QStringLiteral("DEG")});
}

bool coordinatesFromOptions(const QCommandLineParser& parser, double& longitude, double& latitude)
{
    const bool lonSet = parser.isSet(QStringLiteral("lon"));
    const bool latSet = parser.isSet(QStringLiteral("lat"));
    // Set to 0 first so both outputs are defined even when neither option is given.
    longitude = 0.0;
    latitude = 0.0;
    if (lonSet) {
        longitude = parseNumber(parser.value(QStringLiteral("lon")), QStringLiteral("--lon"));
        // The bounds are inclusive: 180 and -180 pass, 180.5 is a usage error. parseNumber has
        // already rejected NaN and infinity, so the comparisons see finite values.
        if (longitude < -180.0 || longitude > 180.0) {
            usageError(
                QStringLiteral("--lon must lie between -180 and 180, not %1").arg(longitude));
        }
    }
    if (latSet) {
        latitude = parseNumber(parser.value(QStringLiteral("lat")), QStringLiteral("--lat"));
        if (latitude < -90.0 || latitude > 90.0) {
            usageError(QStringLiteral("--lat must lie between -90 and 90, not %1").arg(latitude));
        }
    }
    // True when either option is given; the other then stays 0, so --lat 51.5 alone gives
    // longitude 0, latitude 51.5.
    return lonSet || latSet;
}

void addObserverOptions(QCommandLineParser& parser)
{
    addCoordinateOptions(parser);
    parser.addOption(
        {QStringLiteral("city"),
         QStringLiteral("Observer's place from the location database, instead of --lon and --lat.\n"
                        "Without --city, --lon and --lat: the location the program has stored."),
         QStringLiteral("\"Name[, Region][, Country]\"")});
}

QVector3D observerFromOptions(const QCommandLineParser& parser)
{
    double lon = 0.0;
    double lat = 0.0;
    // Coordinates are parsed and range-checked before --city is looked at, so a bad --lon is
    // reported even when --city is also given.
    const bool coordinates = coordinatesFromOptions(parser, lon, lat);
    if (parser.isSet(QStringLiteral("city"))) {
        if (coordinates) {
            usageError(QStringLiteral("--city cannot be combined with --lon or --lat"));
        }
        return cityFromText(parser.value(QStringLiteral("city"))).vector();
    }
    if (coordinates) {
        // Longitude in x, latitude in y, 0 in z; the float conversion keeps about seven
        // significant digits.
        return QVector3D(float(lon), float(lat), 0.0f);
    }
    // Neither --city nor a coordinate: reading the stored location loads the database on first
    // use.
    return locations().location().vector();
}

namespace {

// Ends the program with the cities to choose from, in a form --city takes back.
[[noreturn]] void candidatesError(const QString& message, const QVector<geo::Location>& cities)
{
    // At most 40 cities are listed; with 45 candidates the last line is "... and 5 more".
    constexpr int Shown = 40;
    QTextStream err(stderr);
    err.setCodec("UTF-8");
    err << "quillaret-cli: " << message << '\n';
    for (int i = 0; i < cities.size() && i < Shown; ++i) {
        const geo::Location& city = cities.at(i);
        // Nine significant digits keep the coordinates of cities with the same name apart.
        err << "  " << city.displayName() << "  (lon " << QString::number(city.longitude(), 'g', 9)
            << ", lat " << QString::number(city.latitude(), 'g', 9) << ")\n";
    }
    if (cities.size() > Shown) {
        err << "  ... and " << cities.size() - Shown << " more\n";
    }
    err.flush();
    std::exit(2);
}

} // namespace

geo::Location cityFromText(const QString& text)
{
    // Each part is trimmed, so "Paris , France" gives "Paris" and "France". Splitting an empty
    // text gives one empty part, which the next check rejects.
    QStringList parts = text.split(QLatin1Char(','));
    for (QString& part : parts) {
        part = part.trimmed();
    }
    if (parts.size() > 3 || parts.first().isEmpty()) {
        usageError(
            QStringLiteral("--city needs \"Name[, Region][, Country]\", not '%1'").arg(text));
    }
    // Checked before any lookup, so an empty database ends with status 1 rather than a "no city"
    // usage error.
    requireDatabase();
    const geo::Database& database = locations().database();

    // A country matches by its name, ignoring case, or when countryName maps the given text (as a
    // code) exactly to the city's country.
    const auto countryMatches = [&database](const geo::Location& city, const QString& given) {
        // A country by its name or by its code ("gb").
        return city.country().compare(given, Qt::CaseInsensitive) == 0 ||
               city.country() == database.countryName(given);
    };
    const QVector<geo::Location> named = database.named(parts.first());
    QVector<geo::Location> matching;
    for (const geo::Location& city : named) {
        // One part takes every city of the name; two parts take a city whose region or country
        // matches the second; three need both the region and the country to match.
        const bool matches =
            parts.size() == 1 ||
            (parts.size() == 2 && (city.region().compare(parts.at(1), Qt::CaseInsensitive) == 0 ||
                                   countryMatches(city, parts.at(1)))) ||
            (parts.size() == 3 && city.region().compare(parts.at(1), Qt::CaseInsensitive) == 0 &&
             countryMatches(city, parts.at(2)));
        if (matches) {
            matching.append(city);
        }
    }

    // No record bears the name at all: the hint repeats the name lowercased for the cities
    // command.
    if (matching.isEmpty() && named.isEmpty()) {
        usageError(
            QStringLiteral(
                "no city named '%1' in the location database (try: quillaret-cli cities \"%2\")")
                .arg(parts.first(), parts.first().toLower()));
    }
    // The name exists but the region or country fits none, so every city of that name is listed.
    if (matching.isEmpty()) {
        candidatesError(QStringLiteral("no city '%1'; the cities of that name are:").arg(text),
                        named);
    }
    // Records with the same three names cannot be told apart by name: take the one the
    // program would restore, the last in file order.
    for (const geo::Location& city : matching) {
        // A single match whose names differ from the first makes the text ambiguous; only when all
        // matches share the three names does the loop finish.
        if (!city.sameNames(matching.first())) {
            candidatesError(QStringLiteral("--city '%1' names %2 cities; say which:")
                                .arg(text)
                                .arg(matching.size()),
                            matching);
        }
    }
    // Per the comment above, the last entry in file order.
    return matching.last();
}

geo::Object& locations()
{
    // Children of the application, so they are gone (the searches waited for) before Qt is.
    static geo::LocationStore* const store =
        new geo::LocationStore(Global()->settings(), QCoreApplication::instance());
    static geo::Object* const object = [] {
        auto* geo = new geo::Object(*store, Global()->resourcePath() + QStringLiteral("geo/"),
                                    QCoreApplication::instance());
        // Loads before returning, so the database is ready for any caller at once.
        geo->loadNow();
        return geo;
    }();
    // Checked on every call, not only the first, so no caller can use a database from which a file
    // was refused.
    const QStringList refused = object->database().refusedFiles();
    if (!refused.isEmpty()) {
        failure(
            QStringLiteral("the location database file '%1' is not a plain file of at most 64 MB")
                .arg(refused.first()));
    }
    return *object;
}

void requireDatabase()
{
    // Goes through locations(), so this also loads the database on first use.
    if (locations().database().isEmpty()) {
        failure(QStringLiteral("the location database in '%1' is missing or empty")
                    .arg(Global()->resourcePath() + QStringLiteral("geo/")));
    }
}

void parseOrFail(QCommandLineParser& parser, const QStringList& arguments, int positional)
{
    // Added here so each command adds only its own options before calling; help and verbose come
    // last in every command's option list.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Writes the program's log lines to stderr."));
    parser.addOption(verbose);
    // A single dash word is read as a long option, so -lon means --lon.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // parse rather than process, so bad options end through usageError with status 2 and the help
    // is printed here.
    if (!parser.parse(arguments)) {
        usageError(parser.errorText());
    }
    if (parser.isSet(verbose)) {
        // Turns on every logging category under the program's prefix.
        QLoggingCategory::setFilterRules(QStringLiteral("quillaret.*=true"));
    }
    if (parser.isSet(help)) {
        // Qt names the program by the path it was started with; the help names the command.
        QString text = parser.helpText();
        const QString started = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
        if (text.startsWith(started)) {
            // Only the leading "Usage: <start path>" is replaced, by the first entry of the list
            // the command was given.
            text.replace(0, started.size(), QStringLiteral("Usage: ") + arguments.constFirst());
        }
        print(text.trimmed());
        // Exits before the count of plain arguments is checked, so --help works even when an
        // argument is missing.
        std::exit(0);
    }
    const QStringList plain = parser.positionalArguments();
    if (plain.size() > positional) {
        // Names the first surplus argument: with positional 0 and "foo" given, the message is
        // "unexpected argument 'foo'".
        usageError(QStringLiteral("unexpected argument '%1'").arg(plain.value(positional)));
    }
    if (plain.size() < positional) {
        usageError(QStringLiteral("missing argument (see --help)"));
    }
}

double parseNumber(const QString& text, const QString& option)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        usageError(QStringLiteral("%1 needs a number of degrees, not '%2'").arg(option, text));
    }
    return v;
}

void requireSupportedDate(const QDate& date, const QString& what, const QString& text)
{
    if (!astro::isSupportedDate(date)) {
        usageError(
            QStringLiteral("%1 must lie between 1 January %2 BC and 31 December %3, not '%4'")
                .arg(what)
                .arg(-astro::firstSupportedDate().year())
                .arg(astro::lastSupportedDate().year())
                .arg(text));
    }
}

QDateTime parseLocalDateTime(const QString& text, const QString& option)
{
    // The date must fill exactly the first ten characters; a text of only a date leaves the clock
    // invalid and is rejected, so a time is required.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime clock;
    if (text.size() > 10 && text.at(10) == QLatin1Char('T')) {
        // Seconds are tried first; trailing text after either form makes both fail.
        for (const QString& format : {QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")}) {
            clock = QTime::fromString(text.mid(11), format);
            if (clock.isValid()) {
                break;
            }
        }
    }
    if (!date.isValid() || !clock.isValid()) {
        usageError(QStringLiteral("%1 needs a local time as yyyy-MM-ddTHH:mm[:ss], not '%2'")
                       .arg(option, text));
    }
    // Exact in every year, so a skipped hour is known as such after 2037 too.
    const QDateTime t = astro::localDateTime(date, clock);
    // Invalid when the wall-clock time falls in a gap, such as the hour skipped when daylight
    // saving begins.
    if (!t.isValid()) {
        usageError(
            QStringLiteral("%1 %2 does not exist in the local time zone (the clocks skip it)")
                .arg(option, text));
    }
    return t;
}

} // namespace cli
