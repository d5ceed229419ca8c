// SPDX-License-Identifier: AGPL-3.0-or-later
// The command line tool's places: --city on the commands, the stored location when no place
// is given, and the commands cities and nearest, over the shipped database.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cmath>
#include <limits>
#include <sys/stat.h>

#include "tests/common/clirun.h"

namespace {

using Run = CliRun;

// The exit status is -1 when the tool crashed or did not end within runCli's two minutes, and out
// and err are then empty.
Run cli(const QStringList& arguments)
{
    return runCli(arguments);
}

// Wrapping the output in brackets lets a bare value such as null parse as well. Empty output
// parses as an empty array, whose element 0 is undefined. Output that is not JSON also yields an
// undefined value, so the checks fail rather than crash.
QJsonValue json(const Run& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + run.out + "]", &error);
    return error.error == QJsonParseError::NoError ? document.array().at(0) : QJsonValue();
}

// The document's main value: its list of cells, results or cities, or the city found.
QJsonValue json(const Run& run, const char* key)
{
    // A run whose output is not an object gives an empty object here, so the key reads as
    // undefined.
    return json(run).toObject().value(QLatin1String(key));
}

// The observer the ephemeris command used, as "longitude latitude".
QString observer(const QStringList& place)
{
    // The moment is fixed, so every call asks about the same instant and only the place arguments
    // differ.
    const Run run = cli(QStringList{"ephemeris", "--at", "2026-12-12T21:00"} + place);
    const QJsonObject o = json(run).toObject().value("observer").toObject();
    // Ten significant digits print the stored values as written, for example -0.12574, 1.5, 0 and
    // -180, so the expected strings need no rounding of their own.
    return QString::number(o.value("longitude").toDouble(), 'g', 10) + QLatin1Char(' ') +
           QString::number(o.value("latitude").toDouble(), 'g', 10);
}

void storeLocation(const QString& name, const QString& region, const QString& country,
                   double longitude, double latitude)
{
    // These are the same organization and application names that forgetLocation clears, so init
    // removes whatever a row stored here.
    QSettings settings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"));
    settings.beginGroup(QStringLiteral("location"));
    settings.setValue(QStringLiteral("country"), country);
    settings.setValue(QStringLiteral("region"), region);
    settings.setValue(QStringLiteral("name"), name);
    settings.setValue(QStringLiteral("longitude"), longitude);
    settings.setValue(QStringLiteral("latitude"), latitude);
    settings.endGroup();
    // The value is flushed to storage now, because the tool reads it from a separate process that
    // starts right after.
    settings.sync();
}

void forgetLocation()
{
    QSettings settings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"));
    // Removing the group drops all five keys at once, so the tool sees no stored place at all.
    settings.remove(QStringLiteral("location"));
    settings.sync();
}

} // namespace

class CliLocationsTest : public QObject
{
    Q_OBJECT
private slots:
    // init runs before every test function and every data row, so a location stored by one row
    // never reaches the next.
    void init() { forgetLocation(); }
    void cityOption_data();
    void cityOption();
    void cityOnEveryCommand();
    void badCity_data();
    void badCity();
    void storedLocation_data();
    void storedLocation();
    void cities();
    void citiesListsTheStoredPlaceFirst();
    void nearest_data();
    void nearest();
    void locationFileNotPlain_data();
    void locationFileNotPlain();
};

void CliLocationsTest::cityOption_data()
{
    QTest::addColumn<QStringList>("place");
    QTest::addColumn<QString>("expected");
    // Single precision, as the window hands the observer over.
    QTest::newRow("name, region and country")
        << QStringList{"--city", "London, England, United Kingdom"} << "-0.12574 51.50853";
    // Lower case matches too, and the region part can be left out.
    QTest::newRow("any case, country only")
        << QStringList{"--city", "london, united kingdom"} << "-0.12574 51.50853";
    QTest::newRow("country by its code")
        << QStringList{"--city", "London,GB"} << "-0.12574 51.50853";
    // The region part chooses the London in Ontario rather than the one in England.
    QTest::newRow("region only") << QStringList{"--city", "London, Ontario"}
                                 << "-81.23304 42.98339";
    // There is no comma at all, so the whole text is taken as the name.
    QTest::newRow("a unique name alone")
        << QStringList{"--city", "Mianzhu - Deyang - Sichuan"} << "104.22057 31.33786";
}

void CliLocationsTest::cityOption()
{
    QFETCH(QStringList, place);
    QFETCH(QString, expected);
    QCOMPARE(observer(place), expected);
}

void CliLocationsTest::cityOnEveryCommand()
{
    // Only the exit status and the list sizes are checked here, not which coordinates the commands
    // used.
    const Run month = cli({"month", "2026-12", "--city", "Berlin, State of Berlin, Germany"});
    QCOMPARE(month.status, 0);
    QCOMPARE(json(month, "cells").toArray().size(), 42);
    const Run search = cli({"search", "--from", "2026-12-01", "--city", "Berlin, Germany"});
    QCOMPARE(search.status, 0);
    QCOMPARE(json(search, "results").toArray().size(), 1);
}

void CliLocationsTest::badCity_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("candidates"); // lines listed after the message
    QTest::newRow("ambiguous: every London is listed")
        << QStringList{"ephemeris", "--city", "London"}
        << QStringList{"  London, England, United Kingdom  (lon -0.12574, lat 51.50853)",
                       "  London, Ontario, Canada  (lon -81.23304, lat 42.98339)"};
    QTest::newRow("no such country for the name: the cities of that name")
        << QStringList{"month", "2026-12", "--city", "London, France"}
        << QStringList{"  London, Kentucky, United States  (lon -84.08326, lat 37.12898)"};
    QTest::newRow("unknown name") << QStringList{"ephemeris", "--city", "Xyzzyville"}
                                  << QStringList{};
    QTest::newRow("too many parts")
        << QStringList{"ephemeris", "--city", "a, b, c, d"} << QStringList{};
    // The text before the comma is empty, so the name part is empty.
    QTest::newRow("empty name") << QStringList{"ephemeris", "--city", ", Germany"} << QStringList{};
    // A city cannot be given together with coordinates.
    QTest::newRow("with coordinates")
        << QStringList{"ephemeris", "--city", "Berlin, Germany", "--lat", "1"} << QStringList{};
    QTest::newRow("nearest without --lat")
        << QStringList{"nearest", "--lon", "13"} << QStringList{};
    QTest::newRow("nearest outside the globe")
        << QStringList{"nearest", "--lon", "13", "--lat", "95"} << QStringList{};
    // Giving no search text at all is an error, while an empty argument is accepted in cities().
    QTest::newRow("cities without a lookup") << QStringList{"cities"} << QStringList{};
}

void CliLocationsTest::badCity()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, candidates);
    const Run run = cli(arguments);
    // Every rejected place or missing option exits with 2 and writes nothing to standard output.
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    const QStringList lines =
        QString::fromUtf8(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line must carry the tool's prefix, and the whole error text is shown if it does
    // not.
    QVERIFY2(!lines.isEmpty() && lines.first().startsWith("quillaret-cli: "), run.err.constData());
    // Rows that list no candidates demand exactly one line, the message alone.
    if (candidates.isEmpty()) {
        QCOMPARE(lines.size(), 1);
    }
    // Candidates are checked by membership, so their order and any further lines do not matter.
    for (const QString& candidate : candidates) {
        QVERIFY2(lines.contains(candidate), qPrintable(candidate));
    }
}

void CliLocationsTest::storedLocation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("country");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<QString>("expected");
    // The empty name makes storedLocation skip storing, so the place falls back to the city of the
    // zone.
    QTest::newRow("nothing stored: the city of the zone, Berlin") << ""
                                    << ""
                                    << "" << 0.0 << 0.0 << "13.41053 52.52437";
    // The stored coordinates 1 and 2 are ignored. A named city is located by the database.
    QTest::newRow("a stored city takes the database's coordinates")
        << "Berlin"
        << "State of Berlin"
        << "Germany" << 1.0 << 2.0 << "13.41053 52.52437";
    QTest::newRow("a custom place") << "Custom city"
                                    << ""
                                    << "" << 7.5 << -33.25 << "7.5 -33.25";
    QTest::newRow("a custom place at the limits") << "Custom city"
                                                  << ""
                                                  << "" << -180.0 << 90.0 << "-180 90";
    // Both values are out of range, and each reads as 0.
    QTest::newRow("coordinates out of range read as the default")
        << "Custom city"
        << ""
        << "" << 500.0 << -300.0 << "0 0";
    // Only the longitude is reset. Latitude 10 is kept, so each coordinate is checked on its own.
    QTest::newRow("a huge longitude reads as the default") << "Custom city"
                                                           << ""
                                                           << "" << 1e39 << 10.0 << "0 10";
    // Both NaN and infinity read as 0.
    QTest::newRow("not a number reads as the default")
        << "Custom city"
        << ""
        << "" << std::nan("") << std::numeric_limits<double>::infinity() << "0 0";
}

void CliLocationsTest::locationFileNotPlain_data()
{
    QTest::addColumn<QString>("file");
    // Each row turns one of these two files into a pipe. countries.txt is always a link to the
    // real file.
    QTest::newRow("cities") << "cities.txt";
    QTest::newRow("regions") << "regions.txt";
}

void CliLocationsTest::locationFileNotPlain()
{
    QFETCH(QString, file);
    // A copy of the tool in a tree of its own, whose location file is a pipe: a read would
    // wait for a writer forever.
    QTemporaryDir tree;
    const QString cli = qEnvironmentVariable("QUILLARET_CLI");
    // The data directory is found from the tool's own path as bin/../share/quillaret/res/geo/, and
    // the temporary tree mirrors that layout.
    const QString geo = QFileInfo(cli).absolutePath() + QStringLiteral("/../share/quillaret/res/geo/");
    const QString copy = tree.filePath(QStringLiteral("bin/quillaret-cli"));
    const QString copyGeo = tree.filePath(QStringLiteral("share/quillaret/res/geo/"));
    QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("bin"))) && QDir().mkpath(copyGeo));
    QVERIFY(QFile::copy(cli, copy));
    // The other files are symbolic links to the real data, so only the file under test differs.
    for (const char* name : {"countries.txt", "regions.txt", "cities.txt"}) {
        if (file != QLatin1String(name)) {
            QVERIFY(QFile::link(geo + QLatin1String(name), copyGeo + QLatin1String(name)));
        }
    }
    // If the pipe cannot be made, the test stops here instead of passing without it.
    QVERIFY(::mkfifo(QFile::encodeName(copyGeo + file).constData(), 0600) == 0);

    QProcess process;
    process.start(copy, {"cities", "berlin"});
    // A tool that opened the pipe and read from it would block, and this one-minute limit would
    // then fail the test.
    QVERIFY(process.waitForFinished(60000));
    // The result is exit code 1 here, not the 2 of badCity.
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("is not a plain file"), err.constData());
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void CliLocationsTest::storedLocation()
{
    QFETCH(QString, name);
    QFETCH(QString, region);
    QFETCH(QString, country);
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QFETCH(QString, expected);
    // An empty name stores nothing, and init has already cleared any earlier place.
    if (!name.isEmpty()) {
        storeLocation(name, region, country, longitude, latitude);
    }
    // With no place arguments, the observer comes from the stored place or from the zone.
    QCOMPARE(observer({}), expected);
    // Given coordinates win over the stored place.
    QCOMPARE(observer({"--lon", "1.5"}), QStringLiteral("1.5 0"));
}

void CliLocationsTest::cities()
{
    // The query is upper case. The later checks lower the names first, so matching is expected to
    // ignore case.
    const Run run = cli({"cities", "LOND"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QJsonArray list = json(run, "cities").toArray();
    // There are 30 entries, counting the current place at the front.
    QCOMPARE(list.size(), 30);
    // Nothing stored: the current place is the city of the zone (Berlin), always listed first.
    QCOMPARE(list.at(0).toObject().value("name").toString(), QStringLiteral("Berlin"));
    // Then the window's ranking: names that start with the text, the most populous first,
    // before names that only hold it.
    QCOMPARE(list.at(1).toObject().value("country").toString(), QStringLiteral("United Kingdom"));
    // This holds whether the previous entry started with the text. Once a name only contains
    // "lond", no later name may start with it. For example, London, Londrina, Blond passes, but
    // London, Blond, Londrina fails at Londrina.
    bool leading = true;
    for (int i = 1; i < list.size(); ++i) {
        const QJsonObject o = list.at(i).toObject();
        // QJsonObject returns its keys sorted, so this pins the exact set of five fields. The loop
        // starts at 1, which leaves the current place unchecked.
        QCOMPARE(o.keys(), (QStringList{"country", "latitude", "longitude", "name", "region"}));
        const QString name = o.value("name").toString().toLower();
        QVERIFY2(name.contains("lond"), qPrintable(name));
        QVERIFY2(leading || !name.startsWith("lond"), qPrintable(name));
        leading = name.startsWith("lond");
    }
    // The raw text is checked because the parsed JSON cannot show the key order or the leading
    // format number.
    QVERIFY(run.out.startsWith("{\"format\":2,\"cities\":[{\"longitude\":"));

    // Text that matches nothing still lists the current place.
    QCOMPARE(json(cli({"cities", "qxzqj"}), "cities").toArray().size(), 1); // the current place alone
    QCOMPARE(json(cli({"cities", ""}), "cities").toArray().size(), 30);
}

void CliLocationsTest::citiesListsTheStoredPlaceFirst()
{
    // The stored coordinates are 0 and 0, yet the first entry must carry the database's longitude.
    storeLocation("London", "England", "United Kingdom", 0, 0);
    const QJsonArray list = json(cli({"cities", "london"}), "cities").toArray();
    QVERIFY(!list.isEmpty());
    const QJsonObject first = list.at(0).toObject();
    QCOMPARE(first.value("name").toString(), QStringLiteral("London"));
    QCOMPARE(first.value("region").toString(), QStringLiteral("England"));
    QCOMPARE(first.value("longitude").toDouble(), -0.12574);
    // The stored London must not show up a second time among the ranked matches.
    int londonsInTheKingdom = 0;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        londonsInTheKingdom += o.value("name") == QStringLiteral("London") &&
                                       o.value("country") == QStringLiteral("United Kingdom")
                                   ? 1
                                   : 0;
    }
    QCOMPARE(londonsInTheKingdom, 1);
}

void CliLocationsTest::nearest_data()
{
    QTest::addColumn<QStringList>("point");
    QTest::addColumn<QString>("expected"); // "name, region, country", or "null"
    QTest::newRow("in Berlin") << QStringList{"--lon", "13.4", "--lat", "52.5"}
                               << "Kreuzberg, State of Berlin, Germany";
    // For this point the tool must report city as JSON null.
    QTest::newRow("far out in the Southern Ocean")
        << QStringList{"--lon", "-120", "--lat", "-70"} << "null";
}

void CliLocationsTest::nearest()
{
    QFETCH(QStringList, point);
    QFETCH(QString, expected);
    const Run run = cli(QStringList{"nearest"} + point);
    QCOMPARE(run.status, 0);
    const QJsonValue v = json(run, "city");
    // isNull tells JSON null apart from a missing key, which reads as undefined, so a missing city
    // field fails.
    if (expected == QLatin1String("null")) {
        QVERIFY(v.isNull());
        return;
    }
    const QJsonObject o = v.toObject();
    QCOMPARE(QStringLiteral("%1, %2, %3")
                 .arg(o.value("name").toString(), o.value("region").toString(),
                      o.value("country").toString()),
             expected);
}

// The tests need no GUI application object.
QTEST_GUILESS_MAIN(CliLocationsTest)
#include "tst_clilocations.moc"
