// SPDX-License-Identifier: AGPL-3.0-or-later
// The searches over the database: by typed name (folding, ranking, the current place) and by
// coordinates, each on a small fixture that shows one rule.
#include "tests/geo/databasefixture.h"

#include <QtTest>

using fixture::Countries;
using fixture::Regions;
using fixture::names;

// Data-driven QtTest case: each *_data slot builds named rows and the slot of the same name
// fetches them, builds a small database from byte-array fixtures and checks either search() or
// nearest() on it, or fold() directly.
class TestDatabaseSearch : public QObject
{
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void fold_data();
    void fold();
    void ranking_data();
    void ranking();
    void nearest_data();
    void nearest();

private:
    // The population file is optional, so the name-search and coordinate tests leave it empty and
    // only the ranking test passes one.
    geo::Database load(const QByteArray& countries, const QByteArray& regions,
                       const QByteArray& cities, const QByteArray& population = QByteArray())
    {
        return m_files.load(countries, regions, cities, population);
    }

    // Each load call goes through this member, which turns the byte arrays into the files the
    // database is read from.
    fixture::Files m_files;
};

void TestDatabaseSearch::search_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<geo::Location>("current");
    QTest::addColumn<QStringList>("expected"); // names, or "N: name" for the first N names

    const geo::Location berlin(13.4, 52.5, "Berlin", "State of Berlin", "Germany");
    const geo::Location custom(5, 6, "Custom city");
    const geo::Location nowhere;

    // Three records contain "erli": the two German Berlins and the American one; with no current
    // place none of them is dropped.
    QTest::newRow("inside a name, any position")
        << "erli" << nowhere << QStringList{"Berlin", "Berlin", "Berlin"};
    // The space makes "lin " match only where a space follows, as in "Lin Town"; "Berlin" ends the
    // name there and does not count.
    QTest::newRow("trailing space does not match a name's end")
        << "lin " << nowhere << QStringList{"Lin Town"};
    QTest::newRow("region and country names are not searched")
        << "bavaria" << nowhere << QStringList{};
    QTest::newRow("no match across neighbouring names") << "enaa" << nowhere << QStringList{};
    QTest::newRow("line feed in the lookup") << "aachen\naalen" << nowhere << QStringList{};
    // The current place is the DE Berlin in region 16; the DE Berlin in region 11 shares its name
    // and country, so it is dropped, and the one left is the US Berlin (checked at the end of
    // search()).
    QTest::newRow("current listed once and first; same name and country left out")
        << "berlin" << berlin << QStringList{"Berlin", "Berlin"};
    QTest::newRow("custom place first") << "zzz" << custom << QStringList{"Custom city"};
    // With an empty lookup the cities come in sorted order, Aachen before Aalen though the file
    // lists Aalen first, and the list is capped at 30 (checked in search()).
    QTest::newRow("empty lookup: current and the first cities")
        << "" << custom << QStringList{"Custom city", "Aachen", "Aalen", "Berlin"};
    // Forty "City" rows match, so the cap cuts the list, and the current place takes one of the 30
    // slots.
    QTest::newRow("at most 30, the current one included")
        << "city" << custom << QStringList{"30: Custom city", "City 00", "City 01"};
    QTest::newRow("at most 30 without a current one")
        << "city" << nowhere << QStringList{"30: City 00", "City 01"};
}

void TestDatabaseSearch::search()
{
    QFETCH(QString, lookup);
    QFETCH(geo::Location, current);
    QFETCH(QStringList, expected);

    // Each line is country code, name, optional region code, latitude and longitude; Aalen and
    // Aachen carry no region field.
    QByteArray file = "DE,Berlin,16,52.5,13.4\n"
                      "DE,Berlin,11,52.4,13.0\n" // same name and country, other region
                      "US,Berlin,IL,42.0,-88.0\n"
                      "DE,Aalen,48.8,10.1\n"
                      "DE,Aachen,50.8,6.1\n"
                      "DE,Lin Town,16,1,1\n";
    for (int i = 0; i < 40; ++i) {
        // Zero-padding to two digits gives City 00 to City 39, so text order matches numeric order
        // and "City 00" sorts first.
        file += QStringLiteral("US,City %1,1,1\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    }
    const geo::Database database = load(Countries, Regions, file);
    const QVector<geo::Location> result = database.search(lookup, current);

    // An entry such as "30: City 00" means the result must hold exactly 30 records, and only the
    // name after ": " is compared with the first result.
    if (!expected.isEmpty() && expected.first().contains(QLatin1String(": "))) {
        const int count = expected.first().section(QLatin1String(": "), 0, 0).toInt();
        expected.first() = expected.first().section(QLatin1String(": "), 1);
        QCOMPARE(result.size(), count);
        // Only the leading names are compared, since the rest of a capped list is not spelled out.
        QCOMPARE(names(result).mid(0, expected.size()), expected);
        return;
    }
    QCOMPARE(names(result).mid(0, expected.size()), expected);
    // An empty lookup lists more cities than the row names, so only the cap is checked; otherwise
    // the list must be exactly the expected names.
    if (lookup.isEmpty()) {
        QCOMPARE(result.size(), 30);
    } else {
        QCOMPARE(result.size(), expected.size());
    }
    // A default Location has an empty name and stands for no current place.
    if (!current.name().isEmpty()) {
        QCOMPARE(result.first(), current);
    }
    // This tells the two remaining Berlins apart: the second must be the US one, proving the DE
    // duplicate and not the American city was dropped.
    if (lookup == QLatin1String("berlin")) {
        QCOMPARE(result.at(1).country(), QStringLiteral("United States"));
    }
}

void TestDatabaseSearch::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("folded");
    // fold returns bytes, so each expected value is a QByteArray of the folded text.
    QTest::newRow("case and accents") << QString::fromUtf8("S\xC3\xA3o PAULO") << QByteArray("sao paulo");
    QTest::newRow("accent written as a combining mark")
        << QString::fromUtf8("Zu\xCC\x88rich") << QByteArray("zurich");
    // Some letters turn into two ("strasse" is one character longer than the input word), so
    // folding is not a one-to-one character mapping.
    QTest::newRow("letters spelled out") << QString::fromUtf8("Stra\xC3\x9F" "e \xC3\x86r\xC3\xB8 \xC5\x81\xC3\xB3" "d\xC5\xBA")
                                         << QByteArray("strasse aero lodz");
    // The spaced dash becomes a space of its own, leaving three spaces in a row: runs of spaces
    // are not merged. Both the typographic apostrophe and the backtick come out as a plain
    // apostrophe.
    QTest::newRow("hyphens and dashes as spaces, apostrophes alike")
        << QString::fromUtf8("Winston-Salem L\xE2\x80\x99" "Aquila \xE2\x80\x93 x`y")
        << QByteArray("winston salem l'aquila   x'y");
    // Letters outside the Latin script are only lower-cased, not spelled in Latin, and come out as
    // UTF-8 bytes.
    QTest::newRow("other scripts lower-cased")
        << QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0")
        << QString::fromUtf8("\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0").toUtf8();
    // The ligature is one character in the input and two letters in the output.
    QTest::newRow("a ligature") << QString::fromUtf8("\xEF\xAC\x81nland") << QByteArray("finland");
}

void TestDatabaseSearch::fold()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, folded);
    QCOMPARE(geo::Database::fold(text), folded);
}

void TestDatabaseSearch::ranking_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<geo::Location>("current");
    QTest::addColumn<QStringList>("expected"); // "name/country code" of every record

    const geo::Location nowhere;
    const geo::Location sydney(151.2, -33.9, "Sydney", "", "Australia");
    // The order is by kind of match first: the exact name, then names starting with the lookup,
    // then a word start, then anywhere. Population only orders within a kind: Sydney/AU
    // (4,600,000) before Sydney/CA (100,000), while Oldsydney (9,000,000) still comes last.
    QTest::newRow("the name, then names starting with it, words, anywhere; by population")
        << "sydney" << nowhere
        << QStringList{"Sydney/AU", "Sydney/CA", "Sydneyville/US", "North Sydney/AU",
                       "Hampden Sydney/US", "Oldsydney/US"};
    // Sydney/AU matches the current place by name and country, so it appears only as the first
    // record, which ranking() checks and leaves out of the list.
    QTest::newRow("the current place first, its like left out")
        << "SYDNEY" << sydney
        << QStringList{"Sydney/CA", "Sydneyville/US", "North Sydney/AU", "Hampden Sydney/US",
                       "Oldsydney/US"};
    QTest::newRow("accents and case ignored both ways")
        << "sao paulo" << nowhere << QStringList{QString::fromUtf8("S\xC3\xA3o Paulo/BR")};
    // Zürich starts with the folded lookup and Lake Zurich only has it at a word start, so Zürich
    // leads whatever the populations.
    QTest::newRow("typed with the accent") << QString::fromUtf8("Z\xC3\xBCR") << nowhere
                                           << QStringList{QString::fromUtf8("Z\xC3\xBCrich/CH"), "Lake Zurich/US"};
    // Oldberg Bergen has only 10 people against Heidelberg's 160,000, yet its second word starting
    // with "berg" ranks it above a match inside a word.
    QTest::newRow("a later word of the name counts as a word")
        << "berg" << nowhere << QStringList{"Oldberg Bergen/DE", "Heidelberg/DE"};
    // With no lookup the most populous come first: São Paulo 10,000,000, Oldsydney 9,000,000,
    // Sydney/AU 4,600,000.
    QTest::newRow("empty: the most populous") << "" << nowhere
        << QStringList{QString::fromUtf8("S\xC3\xA3o Paulo/BR"), "Oldsydney/US", "Sydney/AU"};
}

void TestDatabaseSearch::ranking()
{
    QFETCH(QString, lookup);
    QFETCH(geo::Location, current);
    QFETCH(QStringList, expected);
    // Country lines are name then code; the codes are what the expected "name/code" strings end
    // in.
    const QByteArray countries = "Australia,AU\nCanada,CA\nUnited States,US\nBrazil,BR\n"
                                 "Switzerland,CH\nGermany,DE\n";
    // No region fields here, so each line is code, name, latitude and longitude; the coordinates
    // play no part in ranking.
    const QByteArray cities = "US,Hampden Sydney,1,1\n"
                              "AU,North Sydney,1,1\n"
                              "CA,Sydney,1,1\n"
                              "AU,Sydney,1,1\n"
                              "US,Oldsydney,1,1\n"
                              "US,Sydneyville,1,1\n"
                              "BR,S\xC3\xA3o Paulo,1,1\n"
                              "CH,Z\xC3\xBCrich,1,1\n"
                              "US,Lake Zurich,1,1\n"
                              "DE,Heidelberg,1,1\n"
                              "DE,Oldberg Bergen,1,1\n";
    // The header gives the number of city lines, 11; each following line is the population of the
    // city on the same line of cities.txt.
    const QByteArray population = "# population of each line of cities.txt: 11\n"
                                  "1000\n60000\n100000\n4600000\n9000000\n500000\n"
                                  "10000000\n400000\n20000\n160000\n10\n";
    const geo::Database database = load(countries, {}, cities, population);
    QStringList actual;
    const QVector<geo::Location> result = database.search(lookup, current);
    // When there is a current place it is result[0] and is checked apart, so the list starts at
    // index 1.
    for (int i = current.name().isEmpty() ? 0 : 1; i < result.size(); ++i) {
        const QString& country = result.at(i).country();
        actual << result.at(i).name() + QLatin1Char('/') +
                      database.countries().key(country).toUpper();
    }
    if (!current.name().isEmpty()) {
        QCOMPARE(result.first(), current);
    }
    QCOMPARE(actual.mid(0, expected.size()), expected);
    // An empty lookup lists every city, more than the row names, so the length is checked only for
    // a real lookup.
    if (!lookup.isEmpty()) {
        QCOMPARE(actual.size(), expected.size());
    }
}

void TestDatabaseSearch::nearest_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<QString>("expected"); // empty: the empty record

    QTest::newRow("on a city") << 13.4 << 52.5 << "Berlin";
    // Pole lies at longitude 0, latitude -90: |10 - 0| + |-70 - -90| = 10 + 20 = 30, the largest
    // sum still accepted; the next row's 10.5 gives 30.5.
    QTest::newRow("exactly 30 away counts") << 10.0 << -70.0 << "Pole";
    QTest::newRow("more than 30 away from every city") << 10.5 << -70.0 << "";
    // Dateline is at longitude 179, so from -179 the difference is taken as 358, not 2, and
    // nothing is near.
    QTest::newRow("no wrap at 180") << -179.0 << 20.0 << "";
    // From 178 the difference to Dateline is 1.
    QTest::newRow("from the other side it is near") << 178.0 << 20.0 << "Dateline";
    QTest::newRow("tie: the first in sorted order") << -50.0 << 0.0 << "Alpha";
    // Diagonal lies nearer as the crow flies (4.2 against 5), but the sum of the two
    // differences is what counts (6 against 5).
    QTest::newRow("summed differences, not straight-line distance") << 100.0 << -40.0 << "Straight";
}

void TestDatabaseSearch::nearest()
{
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QFETCH(QString, expected);
    // Beta comes first in the file, Alpha first in sorted order; both lie 10 from (-50, 0).
    const geo::Database database = load(Countries, Regions,
                                        "US,Beta,0,-60\n"
                                        "US,Alpha,0,-40\n"
                                        "DE,Berlin,16,52.5,13.4\n"
                                        "DE,Munich,02,48.1,11.6\n"
                                        "US,Dateline,20,179\n"
                                        "US,Pole,-90,0\n"
                                        "US,Diagonal,-37,103\n"
                                        "US,Straight,-40,105\n");
    const geo::Location near = database.nearest(longitude, latitude);
    if (expected.isEmpty()) {
        // Missing a match gives the none record, whose coordinates are pinned to 360 each.
        QCOMPARE(near, geo::Location::none());
        QCOMPARE(near.longitude(), 360.0);
        QCOMPARE(near.latitude(), 360.0);
    } else {
        QCOMPARE(near.name(), expected);
    }
}
QTEST_GUILESS_MAIN(TestDatabaseSearch)
#include "tst_databasesearch.moc"
