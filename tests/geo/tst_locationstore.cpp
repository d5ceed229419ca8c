// SPDX-License-Identifier: AGPL-3.0-or-later
// The location store: the stored place restored without the database, then checked against
// it once it is read; the setters and what they write.
#include "geo/database.h"
#include "geo/locationstore.h"
#include "global/object.h"
#include "tests/geo/storedlocation.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// These are fixtures for the database reader: countries are quoted name and code; regions are
// country, name and code; cities are country, name, region, latitude and longitude. The two Twin
// rows have no region field.
const QByteArray Countries = "\"Germany\",\"DE\"\n\"United States\",\"US\"\n";
const QByteArray Regions = "DE,State of Berlin,16\nDE,Hamburg,04\nUS,Illinois,IL\n";
const QByteArray Cities = "DE,Berlin,16,52.5,13.4\n"
                          "DE,Hamburg,04,53.55,10.0\n"
                          "US,Berlin,IL,42.0,-88.0\n"
                          "DE,Twin,1.0,1.0\n"
                          "DE,Twin,2.0,2.0\n";

// Location takes longitude first, so the file's 52.5,13.4 becomes (13.4, 52.5).
const geo::Location Berlin(13.4, 52.5, "Berlin", "State of Berlin", "Germany");

// The five stored values as the settings hold them.
QVariantList stored()
{
    // Reads the five keys of the location group. A key that was never written gives an invalid
    // QVariant, which restore reports as a missing key.
    settings().beginGroup(QStringLiteral("location"));
    QVariantList values;
    for (const char* key : {"name", "region", "country", "longitude", "latitude"}) {
        values << settings().value(QLatin1String(key));
    }
    settings().endGroup();
    return values;
}

} // namespace

class TestLocationStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every test function and every data row, so each one starts with no stored
    // location.
    void init() { clearStored(); }
    void restore_data();
    void restore();
    void setLocation_data();
    void setLocation();
    void customPlace_data();
    void customPlace();
    void changedBeforeTheDatabase();
    void storedGettersReadTheSettings();

private:
    // Holds the three database files for the whole run and deletes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // One database is read once in initTestCase and shared, read-only, by every test that needs
    // it.
    std::shared_ptr<const geo::Database> m_database;
};

void TestLocationStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.path() + QLatin1Char('/');
    for (const auto& file : {std::make_pair("countries.txt", Countries),
                             std::make_pair("regions.txt", Regions),
                             std::make_pair("cities.txt", Cities)}) {
        QFile out(folder + QLatin1String(file.first));
        // The write must store every byte, or the database would be read from a truncated file.
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.second) == file.second.size());
    }
    auto database = std::make_shared<geo::Database>();
    database->load(folder);
    // The count is 5, one record per city row, including both Twin rows.
    QCOMPARE(database->size(), 5);
    m_database = database;
}

void TestLocationStore::restore_data()
{
    QTest::addColumn<QVariantList>("values"); // name, region, country, longitude, latitude
    QTest::addColumn<geo::Location>("expected");
    QTest::addColumn<QVariantList>("storedAfter");

    const QVariantList none;
    QTest::newRow("first start: zero and empty, and the keys are written")
        << none << geo::Location() << QVariantList{"", "", "", 0.0, 0.0};
    // The record in memory takes 13.4/52.5 from the database, while the settings keep the stored
    // 1.0/2.0.
    QTest::newRow("a known city takes the database's coordinates, the stored ones kept")
        << QVariantList{"Berlin", "State of Berlin", "Germany", 1.0, 2.0} << Berlin
        << QVariantList{"Berlin", "State of Berlin", "Germany", 1.0, 2.0};
    // Names are matched without regard to case. The record takes the database's spelling, but the
    // stored uppercase text stays unchanged.
    QTest::newRow("a known city in other case gets the database's record")
        << QVariantList{"BERLIN", "state of berlin", "GERMANY", 1.0, 2.0} << Berlin
        << QVariantList{"BERLIN", "state of berlin", "GERMANY", 1.0, 2.0};
    // Both Twin rows match the stored names; the one read later, at (2, 2), wins.
    QTest::newRow("equal records: the last in file order")
        << QVariantList{"Twin", "", "Germany", 0.0, 0.0}
        << geo::Location(2, 2, "Twin", "", "Germany")
        << QVariantList{"Twin", "", "Germany", 0.0, 0.0};
    // A city the database does not know stays as stored, coordinates included.
    QTest::newRow("a city no longer in the database is kept as stored")
        << QVariantList{"Atlantis", "", "Nowhere", 7.5, -8.25}
        << geo::Location(7.5, -8.25, "Atlantis", "", "Nowhere")
        << QVariantList{"Atlantis", "", "Nowhere", 7.5, -8.25};
    // -180 and 90 are accepted, so both range limits are inclusive.
    QTest::newRow("a custom place")
        << QVariantList{"Custom city", "", "", -180.0, 90.0} << geo::Location(-180, 90, "Custom city")
        << QVariantList{"Custom city", "", "", -180.0, 90.0};
    // Both values are out of range (200 > 180 and -90.5 < -90). Each reads as 0, and 0 is written
    // back to the settings.
    QTest::newRow("coordinates out of range read as 0")
        << QVariantList{"Custom city", "", "", 200.0, -90.5} << geo::Location(0, 0, "Custom city")
        << QVariantList{"Custom city", "", "", 0.0, 0.0};
    // The string "1e39" converts to a number far outside the longitude range, so it reads as 0 and
    // is rewritten; the latitude of 10 is kept.
    QTest::newRow("a longitude beyond any double's use reads as 0")
        << QVariantList{"Custom city", "", "", "1e39", 10.0} << geo::Location(0, 10, "Custom city")
        << QVariantList{"Custom city", "", "", 0.0, 10.0};
    // "east" does not convert and "nan" converts to no usable number, so both coordinates read as
    // 0 and are rewritten as 0.
    QTest::newRow("numbers that do not read count as 0")
        << QVariantList{"Custom city", "", "", "east", "nan"} << geo::Location(0, 0, "Custom city")
        << QVariantList{"Custom city", "", "", 0.0, 0.0};
}

// The place is there at once, as stored; the database, read later, corrects a city's
// coordinates and says so once.
void TestLocationStore::restore()
{
    QFETCH(QVariantList, values);
    QFETCH(geo::Location, expected);
    QFETCH(QVariantList, storedAfter);
    // An empty list stands for the first start: no key is written before the store is built.
    if (!values.isEmpty()) {
        store(values.at(0), values.at(1), values.at(2), values.at(3), values.at(4));
    }
    geo::LocationStore locations(&settings());
    const geo::Location before = locations.location();
    // Before any database, the name is the stored one. For the first start, value(0) on the empty
    // list is an invalid QVariant, which gives "".
    QCOMPARE(before.name(), values.value(0).toString());
    QSignalSpy changed(&locations, &geo::LocationStore::locationChanged);
    locations.setDatabase(m_database);
    QCOMPARE(locations.location(), expected);
    // locationChanged is emitted once if the database changed the record, and not at all when the
    // record was already as expected.
    QCOMPARE(changed.count(), before == expected ? 0 : 1);

    const QVariantList after = stored();
    QCOMPARE(after.size(), storedAfter.size());
    for (int i = 0; i < after.size(); ++i) {
        QVERIFY2(after.at(i).isValid(), "key missing");
        // Numbers are compared as doubles, so a stored 0 compares equal however the settings hold
        // it; the other keys are compared as text.
        if (storedAfter.at(i).type() == QVariant::Double) {
            QCOMPARE(after.at(i).toDouble(), storedAfter.at(i).toDouble());
        } else {
            QCOMPARE(after.at(i).toString(), storedAfter.at(i).toString());
        }
    }
}

void TestLocationStore::setLocation_data()
{
    QTest::addColumn<geo::Location>("assigned");
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<bool>("accepted");
    // A record with the current city's names, in any case, is refused even when its coordinates
    // differ, so setLocation cannot move a known city.
    QTest::newRow("same names, other coordinates")
        << geo::Location(1, 2, "Berlin", "State of Berlin", "Germany") << true << false;
    QTest::newRow("same names in other case")
        << geo::Location(1, 2, "berlin", "STATE OF BERLIN", "germany") << true << false;
    // "Berlinn" is in no row of the database, so it is refused even though it keeps Berlin's
    // coordinates.
    QTest::newRow("a changed name")
        << geo::Location(13.4, 52.5, "Berlinn", "State of Berlin", "Germany") << true << false;
    QTest::newRow("the coordinate search's empty record")
        << geo::Location::none() << true << false;
    // A custom place is refused here; such places come only through the coordinate setters tested
    // in customPlace.
    QTest::newRow("a custom place") << geo::Location(5, 6, "Custom city") << true << false;
    // Another city is accepted, and its coordinates are kept as given (1, 2) rather than taken
    // from the database.
    QTest::newRow("another city, coordinates as given")
        << geo::Location(1, 2, "Hamburg", "Hamburg", "Germany") << true << true;
    QTest::newRow("same name in another country")
        << geo::Location(-88, 42, "Berlin", "Illinois", "United States") << true << true;
    // Before the database is set, every record is refused, even one that would be accepted later.
    QTest::newRow("a city before the database is read")
        << geo::Location(1, 2, "Hamburg", "Hamburg", "Germany") << false << false;
}

void TestLocationStore::setLocation()
{
    QFETCH(geo::Location, assigned);
    QFETCH(bool, withDatabase);
    QFETCH(bool, accepted);
    // Berlin is stored before the store is constructed, so every row starts there.
    store(Berlin);
    geo::LocationStore locations(&settings());
    if (withDatabase) {
        locations.setDatabase(m_database);
    }
    QSignalSpy changed(&locations, &geo::LocationStore::locationChanged);
    QSignalSpy nameChanged(&locations, &geo::LocationStore::storedNameChanged);
    locations.setLocation(assigned);
    const geo::Location expected = accepted ? assigned : Berlin;
    QCOMPARE(locations.location(), expected);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(changed.at(0).at(0).value<geo::Location>(), assigned);
        // storedNameChanged follows only a change of name. Hamburg emits it; the Illinois Berlin
        // keeps the name "Berlin" and does not.
        QCOMPARE(nameChanged.count(), assigned.name() == Berlin.name() ? 0 : 1);
    }
    // The stored getters follow whatever location() holds, whether the record was accepted or
    // refused.
    QCOMPARE(locations.storedName(), expected.name());
    QCOMPARE(locations.storedCountry(), expected.country());
    QCOMPARE(locations.storedLongitude(), expected.longitude());
}

void TestLocationStore::customPlace_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("value");
    // An expected record with an empty name marks a row where nothing may change; customPlace
    // derives changes from that name.
    QTest::addColumn<geo::Location>("expected"); // default: nothing changes

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("setLatitude keeps the longitude")
        << "latitude" << -33.5 << geo::Location(13.4, -33.5, "Custom city");
    // Setting the current longitude still counts as a change, because Berlin becomes "Custom city"
    // and loses its region and country.
    QTest::newRow("setLongitude with the same value still announces")
        << "longitude" << 13.4 << geo::Location(13.4, 52.5, "Custom city");
    // clearLocation gives a custom place at (0, 0), and the value passed for this row is not used.
    QTest::newRow("clearLocation") << "clear" << 0.0 << geo::Location(0, 0, "Custom city");
    // NaN, infinity and out-of-range values are refused: the location stays Berlin and no signal
    // is emitted.
    QTest::newRow("a longitude that is no number") << "longitude" << nan << geo::Location();
    QTest::newRow("an infinite latitude") << "latitude" << inf << geo::Location();
    // No stored location could hold these: they would read back as 0.
    QTest::newRow("a longitude out of range") << "longitude" << 200.0 << geo::Location();
    QTest::newRow("a latitude out of range") << "latitude" << -90.5 << geo::Location();
}

void TestLocationStore::customPlace()
{
    QFETCH(QString, call);
    QFETCH(double, value);
    QFETCH(geo::Location, expected);
    // Any row with a named expected record is one where the call takes effect.
    const bool changes = !expected.name().isEmpty();
    store(Berlin);
    geo::LocationStore locations(&settings());
    locations.setDatabase(m_database);
    QSignalSpy changed(&locations, &geo::LocationStore::locationChanged);
    QSignalSpy nameChanged(&locations, &geo::LocationStore::storedNameChanged);
    if (call == QLatin1String("longitude")) {
        locations.setLongitude(value);
    } else if (call == QLatin1String("latitude")) {
        locations.setLatitude(value);
    } else {
        locations.clearLocation();
    }
    if (!changes) {
        // For a refused call, every check below compares against Berlin.
        expected = Berlin;
    }
    QCOMPARE(locations.location(), expected);
    QCOMPARE(changed.count(), changes ? 1 : 0);
    // Each accepted call turns Berlin into "Custom city", so the name signal fires exactly once as
    // well.
    QCOMPARE(nameChanged.count(), changes ? 1 : 0);
    QCOMPARE(locations.storedName(), expected.name());
    QCOMPARE(locations.storedRegion(), expected.region());
    QCOMPARE(locations.storedLongitude(), expected.longitude());
    QCOMPARE(locations.storedLatitude(), expected.latitude());
}

// A place typed while the database is still being read is the user's: the database, when it
// comes, neither moves it back to the stored city nor to the city of the time zone.
void TestLocationStore::changedBeforeTheDatabase()
{
    // The check runs twice: once over a stored Berlin and once with nothing stored.
    for (const bool firstStart : {false, true}) {
        // init runs once per test function, not once per pass, so each pass clears the group
        // itself.
        settings().remove(QStringLiteral("location"));
        if (!firstStart) {
            store("Berlin", "State of Berlin", "Germany", 1.0, 2.0);
        }
        geo::LocationStore locations(&settings());
        // The latitude is set before any database exists, which turns the place into "Custom
        // city".
        locations.setLatitude(-10.0);
        const geo::Location typed = locations.location();
        QCOMPARE(typed.name(), QStringLiteral("Custom city"));
        QSignalSpy changed(&locations, &geo::LocationStore::locationChanged);
        locations.setDatabase(m_database);
        QCOMPARE(locations.location(), typed);
        // The database arrives without moving the typed place and without any signal.
        QCOMPARE(changed.count(), 0);
        // The typed value has already been written to the settings and stays there.
        QCOMPARE(locations.storedLatitude(), -10.0);
    }
}

void TestLocationStore::storedGettersReadTheSettings()
{
    // The store is built from cleared settings, and the values are written only afterwards.
    geo::LocationStore locations(&settings());
    store("Somewhere", "Region", "Land", 1.5, 2.5);
    // The stored getters read the settings on each call, so they see values written after
    // construction.
    QCOMPARE(locations.storedName(), QStringLiteral("Somewhere"));
    QCOMPARE(locations.storedRegion(), QStringLiteral("Region"));
    QCOMPARE(locations.storedCountry(), QStringLiteral("Land"));
    QCOMPARE(locations.storedLongitude(), 1.5);
    QCOMPARE(locations.storedLatitude(), 2.5);
    QCOMPARE(locations.location(), geo::Location()); // read at the start only
}

// A GUI-less main is enough here, since nothing in this file uses a vector.
QTEST_GUILESS_MAIN(TestLocationStore)
#include "tst_locationstore.moc"
