// SPDX-License-Identifier: AGPL-3.0-or-later
// The database the program ships: every line is taken, and the sizes are what the generator
// reported.
#include "geo/database.h"

#include <QFile>
#include <QtTest>

namespace {

const QString Folder = QStringLiteral(QUILLARET_GEO_DIR);

struct Lines
{
    int all = 0;
    int fiveFields = 0;
};

// Counts lines with QFile::readLine, so a last line without a newline still counts once; if the
// file cannot be opened, both counts stay zero.
Lines countLines(const QString& name)
{
    QFile file(Folder + name);
    Lines lines;
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        ++lines.all;
        // Exactly four commas means five fields, so "a,b,c,d,e" counts and "a,b,c,d" does not; a
        // line whose fields themselves hold commas would have more than four and is left out.
        lines.fiveFields += line.count(',') == 4 ? 1 : 0;
    }
    return lines;
}

} // namespace

class TestShipped : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_database.load(Folder); }
    void noLineRejected();
    void sizes();
    void records();
    void wellKnownCities_data();
    void wellKnownCities();
    void searchFindsWhatPeopleType_data();
    void searchFindsWhatPeopleType();

private:
    geo::Database m_database;
};

void TestShipped::noLineRejected()
{
    const Lines countries = countLines(QStringLiteral("countries.txt"));
    const Lines regions = countLines(QStringLiteral("regions.txt"));
    const Lines cities = countLines(QStringLiteral("cities.txt"));
    // Each line must become one entry: countries and cities by their number, regions by the number
    // of region lines the database reports having read.
    QCOMPARE(m_database.countries().size(), countries.all);
    QCOMPARE(m_database.regionLines(), regions.all);
    QCOMPARE(m_database.size(), cities.all);
    // Every city written with a region code found its region.
    int withRegion = 0;
    // A city counts as placed in a region when its region is non-empty; a region code that matched
    // no region would lower the total below the five-field lines.
    for (const geo::Location& city : m_database.cities()) {
        withRegion += city.region().isEmpty() ? 0 : 1;
    }
    QCOMPARE(withRegion, cities.fiveFields);
}

void TestShipped::sizes()
{
    // Fixed totals the generator reported, so they must change whenever the shipped data are
    // regenerated; noLineRejected ties the database to the files themselves.
    QCOMPARE(m_database.countries().size(), 246);
    QCOMPARE(m_database.regionLines(), 3775);
    QCOMPARE(m_database.size(), 171075);
}

void TestShipped::records()
{
    for (const geo::Location& city : m_database.cities()) {
        // Every city needs a name free of commas and a country, while the region may be empty; the
        // name is the failure message, so a bad record can be found.
        QVERIFY2(!city.name().isEmpty() && !city.name().contains(QLatin1Char(',')) &&
                     !city.country().isEmpty(),
                 qPrintable(city.name()));
        // Coordinates are in degrees: longitude within ±180, latitude within ±90.
        QVERIFY2(std::abs(city.longitude()) <= 180.0 && std::abs(city.latitude()) <= 90.0,
                 qPrintable(city.name()));
    }
}

void TestShipped::wellKnownCities_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("country");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::newRow("London") << "London"
                            << "England"
                            << "United Kingdom" << -0.12574 << 51.50853;
    QTest::newRow("Berlin") << "Berlin"
                            << "State of Berlin"
                            << "Germany" << 13.41053 << 52.52437;
    QTest::newRow("Santiago") << "Santiago"
                              << "Santiago Metropolitan"
                              << "Chile" << -70.64827 << -33.45694;
    // Zero coordinates mark a row checked only by name, region and country; wellKnownCities skips
    // the coordinate check for it.
    QTest::newRow("a name with commas in the source") << "Mianzhu - Deyang - Sichuan"
                                                      << "Sichuan"
                                                      << "China" << 0.0 << 0.0;
}

void TestShipped::wellKnownCities()
{
    QFETCH(QString, name);
    QFETCH(QString, region);
    QFETCH(QString, country);
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QVERIFY(m_database.locationExists(name, region, country));
    // A longitude of zero marks the rows given without coordinates.
    if (longitude != 0.0) {
        // Several cities may share a name, so any of them with the expected region and these exact
        // coordinates passes; == means the stored values must match to the last bit.
        const QVector<geo::Location> named = m_database.named(name);
        const bool found = std::any_of(named.cbegin(), named.cend(), [&](const geo::Location& l) {
            return l.region() == region && l.longitude() == longitude && l.latitude() == latitude;
        });
        QVERIFY(found);
    }
}

void TestShipped::searchFindsWhatPeopleType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("first"); // "name, region, country"
    QTest::newRow("sydney") << "sydney" << "Sydney, New South Wales, Australia";
    QTest::newRow("Paris") << "Paris" << QString::fromUtf8("Paris, \xC3\x8Ele-de-France, France");
    QTest::newRow("London") << "London" << "London, England, United Kingdom";
    QTest::newRow("Berlin") << "Berlin" << "Berlin, State of Berlin, Germany";
    QTest::newRow("Moscow") << "Moscow" << "Moscow, Moscow, Russia";
    QTest::newRow("sao paulo") << "sao paulo" << QString::fromUtf8("S\xC3\xA3o Paulo, S\xC3\xA3o Paulo, Brazil");
    QTest::newRow("zurich") << "zurich" << QString::fromUtf8("Z\xC3\xBCrich, Zurich, Switzerland");
    QTest::newRow("new york") << "new york" << "New York City, New York, United States";
}

void TestShipped::searchFindsWhatPeopleType()
{
    QFETCH(QString, typed);
    QFETCH(QString, first);
    // An empty Location is the second argument; the first result must be the expected city, so
    // "sydney" in lower case or "sao paulo" without accents must rank that city above every other
    // of the name.
    const QVector<geo::Location> found = m_database.search(typed, geo::Location());
    QVERIFY(!found.isEmpty());
    // The first result is joined as "name, region, country" so that one comparison checks all
    // three.
    QCOMPARE(QStringLiteral("%1, %2, %3")
                 .arg(found.first().name(), found.first().region(), found.first().country()),
             first);
}

QTEST_GUILESS_MAIN(TestShipped)
#include "tst_shipped.moc"
