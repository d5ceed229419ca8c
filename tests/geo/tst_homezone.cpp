// SPDX-License-Identifier: AGPL-3.0-or-later
// The first start's place: the time zone's entry in the zone table, the city of our database
// that stands for it, and the location store taking it when nothing is stored.
#include "geo/database.h"
#include "geo/homezone.h"
#include "geo/locationstore.h"
#include "global/object.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Folder of the shipped data, fixed at build time; "geo/" under it holds the database files.
const QString Resources = QStringLiteral(QUILLARET_RES_DIR);

// Each fixture file is written anew, and a failed open or a short write stops the whole test run,
// so no check reads a half-written table.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

} // namespace

// Tests the zone-table lookup on tables it writes itself, then the city picked for a zone and the
// location store's first start on the shipped data.
class TestHomeZone : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every row; the shipped database loaded here serves all homeZoneLocation
    // rows, and the size check makes sure real data was read.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_database.load(Resources + QStringLiteral("geo/"));
        QVERIFY(m_database.size() > 1000);
    }

    // The table's forms: minutes or seconds, a zone only in zone1970.tab (its own country
    // first), comments, and lines that cannot be read.
    void zonePlace_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("country");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        // "+5230+01322" is degrees and minutes: 52°30' gives 52.5 and 13°22' gives 13 + 22/60.
        QTest::newRow("minutes") << QByteArray("Europe/Berlin") << "DE" << 13.0 + 22 / 60.0
                                 << 52.5;
        // "-3124-0641101" has seconds on the longitude: seven digits, three for degrees, then
        // minutes and seconds, each part taking the sign.
        QTest::newRow("seconds, south and west")
            << QByteArray("America/Argentina/Cordoba") << "AR" << -(64 + 11 / 60.0 + 1 / 3600.0)
            << -(31 + 24 / 60.0);
        // The zone1970.tab line lists several countries; the first, TH, is the one returned, and
        // +1345 gives 13.75.
        QTest::newRow("only in zone1970, several countries")
            << QByteArray("Asia/Bangkok") << "TH" << 100.0 + 31 / 60.0 << 13.75;
        QTest::newRow("unknown zone") << QByteArray("UTC") << "" << 0.0 << 0.0;
        QTest::newRow("no zone") << QByteArray() << "" << 0.0 << 0.0;
        // Broken/Zone has a latitude but no longitude, so the whole line is rejected, country
        // included, not just the coordinates.
        QTest::newRow("malformed coordinates") << QByteArray("Broken/Zone") << "" << 0.0 << 0.0;
    }

    void zonePlace()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, country);
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        // zonePlace gets the folder with a trailing slash and finds zone.tab and zone1970.tab in
        // it by name.
        const QString folder = m_dir.path() + QLatin1Char('/');
        // Columns are tab-separated; a line starting with '#' is a comment even when it holds
        // tabs.
        writeFile(folder + QStringLiteral("zone.tab"),
                  "# comment\tline\n"
                  "DE\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
                  "AR\t-3124-0641101\tAmerica/Argentina/Cordoba\tmost areas\n"
                  "XX\t+5230\tBroken/Zone\n");
        writeFile(folder + QStringLiteral("zone1970.tab"),
                  "TH,CX,KH,LA,VN\t+1345+10031\tAsia/Bangkok\n");
        const geo::ZonePlace place = geo::zonePlace(zone, folder);
        QCOMPARE(place.country, country);
        QCOMPARE(place.longitude, longitude);
        QCOMPARE(place.latitude, latitude);
    }

    // With the system's zone table and the shipped cities.
    void homeZoneLocation_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("country");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << "Berlin" << "Germany";
        // The zone writes an underscore for the space and leaves out the accent, yet it still
        // gives the database's accented city.
        QTest::newRow("accents and underscores")
            << QByteArray("America/Sao_Paulo") << QStringLiteral("São Paulo") << "Brazil";
        QTest::newRow("three parts")
            << QByteArray("America/Argentina/Buenos_Aires") << "Buenos Aires" << "Argentina";
        QTest::newRow("UTC has no place") << QByteArray("UTC") << "" << "";
        QTest::newRow("unknown zone") << QByteArray("Mars/Olympus") << "" << "";
    }

    void homeZoneLocation()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, name);
        QFETCH(QString, country);
        const geo::Location home = geo::homeZoneLocation(m_database, zone);
        QCOMPARE(home.name(), name);
        QCOMPARE(home.country(), country);
        if (!name.isEmpty()) {
            // The returned record must be one the database really holds, matched by name, region
            // and country.
            QVERIFY(m_database.locationExists(home.name(), home.region(), home.country()));
        }
    }

    // A zone whose city our database lacks by name gives the country's city nearest to it.
    void nearestWhenNotNamed()
    {
        geo::Database database;
        const QString folder = m_dir.path() + QLatin1Char('/');
        writeFile(folder + QStringLiteral("countries.txt"), "\"Germany\",\"DE\"\n\"Poland\",\"PL\"\n");
        writeFile(folder + QStringLiteral("regions.txt"), "DE,Berlin,16\n");
        // Near But Abroad lies closest to the zone's point (52.5, 13.3667) but is in Poland; of
        // the German cities Mitte (sum of differences about 0.05) beats Potsdam (about 0.4), and
        // no city is called Berlin.
        writeFile(folder + QStringLiteral("cities.txt"),
                  "PL,Near But Abroad,52.5,13.37\n"
                  "DE,Potsdam,52.4,13.07\n"
                  "DE,Mitte,16,52.52,13.40\n");
        database.load(folder);
        const geo::Location home = geo::homeZoneLocation(database, "Europe/Berlin");
        QCOMPARE(home.name(), QStringLiteral("Mitte"));
    }

    // At a first start the store shows the zone's point until the database is read, then
    // takes the zone's city and stores it; with nothing to go by it stays at 0, 0; a stored
    // place always wins.
    void firstStart_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("country");
        QTest::newRow("Europe/Berlin") << QByteArray("Europe/Berlin") << false << "Berlin"
                                       << "Germany";
        QTest::newRow("America/Sao_Paulo") << QByteArray("America/Sao_Paulo") << false
                                           << QStringLiteral("São Paulo") << "Brazil";
        QTest::newRow("UTC") << QByteArray("UTC") << false << "" << "";
        QTest::newRow("stored custom place kept") << QByteArray("Europe/Berlin") << true
                                                  << "Custom city" << "";
    }

    void firstStart()
    {
        QFETCH(QByteArray, tz);
        QFETCH(bool, storedBefore);
        QFETCH(QString, name);
        QFETCH(QString, country);
        // TZ is saved so the rows after this one run under the machine's zone again.
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", tz);
        QSettings* settings = Global()->settings();
        // Removing the whole group makes each row start with nothing stored unless the row writes
        // its own place.
        settings->remove(QStringLiteral("location"));
        if (storedBefore) {
            settings->setValue(QStringLiteral("location/name"), QStringLiteral("Custom city"));
            settings->setValue(QStringLiteral("location/longitude"), 5.0);
            settings->setValue(QStringLiteral("location/latitude"), 6.0);
        }
        // The store is built before it has a database, so location() can only show the zone's
        // point at this stage.
        geo::LocationStore store(settings);
        const geo::ZonePlace zone = geo::systemZonePlace();
        const geo::Location before = store.location();
        auto database = std::make_shared<geo::Database>();
        database->load(Resources + QStringLiteral("geo/"));
        store.setDatabase(database);
        // TZ is put back only after the store has taken the database.
        qputenv("TZ", oldTz);

        // Only a zone that leads to a city is checked for a nameless point at its coordinates
        // before the database is set.
        if (!storedBefore && !name.isEmpty()) {
            // Near the city it becomes, without a name yet.
            QCOMPARE(before.name(), QString());
            QCOMPARE(before.longitude(), zone.longitude);
            QCOMPARE(before.latitude(), zone.latitude);
        }
        QCOMPARE(store.location().name(), name);
        QCOMPARE(store.location().country(), country);
        // The stored fields must equal what the store shows, so the city it takes is also written
        // to the settings.
        QCOMPARE(store.storedName(), name);
        QCOMPARE(store.storedCountry(), country);
        QCOMPARE(store.storedLongitude(), store.location().longitude());
        QCOMPARE(store.storedLatitude(), store.location().latitude());
        if (name.isEmpty()) {
            QCOMPARE(store.location().longitude(), 0.0);
            QCOMPARE(store.location().latitude(), 0.0);
        }
    }

private:
    // Temporary folder for the written tables; each row overwrites the same files in it.
    QTemporaryDir m_dir;
    geo::Database m_database;
};

QTEST_GUILESS_MAIN(TestHomeZone)
#include "tst_homezone.moc"
