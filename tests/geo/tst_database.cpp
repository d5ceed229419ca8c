// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading the database files line by line, the populations beside them, the ranked city list
// and the lookups by name, each on a small fixture that shows one rule.
#include "geo/database.h"
#include "tests/geo/databasefixture.h"
#include "tests/common/logcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void countries_data();
    void countries();
    void regions_data();
    void regions();
    void cities_data();
    void cities();
    void brokenCityLines_data();
    void brokenCityLines();
    void notPlainFiles_data();
    void notPlainFiles();
    void sortOrder();
    void emptyAndAbsentFiles_data();
    void emptyAndAbsentFiles();
    void locationExists_data();
    void locationExists();
    void populationFile_data();
    void populationFile();

private:
    QString write(const QString& name, const QByteArray& content)
    {
        return m_files.write(name, content);
    }
    geo::Database load(const QByteArray& countries, const QByteArray& regions,
                       const QByteArray& cities, const QByteArray& population = QByteArray())
    {
        return m_files.load(countries, regions, cities, population);
    }

    fixture::Files m_files;
};

using fixture::Countries;
using fixture::Regions;
using fixture::describe;
using fixture::names;

void TestDatabase::countries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // "code=name", in code order

    QTest::newRow("quoted name with a comma, code in capitals with spaces")
        << QByteArray("\"Korea, Republic of\",\"  KR \"\n") << QStringList{"kr=Korea, Republic of"};
    QTest::newRow("no comma: the whole line is name and code")
        << QByteArray("Atlantis\n") << QStringList{"atlantis=Atlantis"};
    QTest::newRow("inner white space of a code folds")
        << QByteArray("Twin,A \t B\n") << QStringList{"a b=Twin"};
    QTest::newRow("spaces around a name are kept")
        << QByteArray(" Spaced ,sp\n") << QStringList{"sp= Spaced "};
    QTest::newRow("empty name or code, empty line")
        << QByteArray(",xx\nNameless,\nBlank,   \n\n") << QStringList{};
    QTest::newRow("a later line with the same code replaces the name")
        << QByteArray("Old,aa\nNew,AA\n") << QStringList{"aa=New"};
    QTest::newRow("byte-order mark and CR LF line ends")
        << QByteArray("\xEF\xBB\xBF"
                      "Alpha,aa\r\nC\xC3\xB4te d'Ivoire,ci\r\n")
        << QStringList{"aa=Alpha", QString::fromUtf8("ci=C\xC3\xB4te d'Ivoire")};
}

void TestDatabase::countries()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    LogCapture log;
    geo::Database database;
    database.parseCountries(write(QStringLiteral("countries.txt"), file));
    QStringList actual;
    for (auto i = database.countries().cbegin(); i != database.countries().cend(); ++i) {
        actual << i.key() + QLatin1Char('=') + i.value();
    }
    QCOMPARE(actual, expected);
    QCOMPARE(log.all(), QStringList{QStringLiteral("parsed %1 countries").arg(expected.size())});
}

void TestDatabase::regions_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // "country/code=name"
    QTest::addColumn<int>("counted");

    QTest::newRow("four fields: the fourth is ignored")
        << QByteArray("de,State of Berlin,16,extra\n") << QStringList{"de/16=State of Berlin"} << 1;
    QTest::newRow("empty name, code or country; too few fields")
        << QByteArray("de,,16\nde,Nocode,\n,Nocountry,01\nde,16\nlonely\n") << QStringList{} << 0;
    QTest::newRow("quotes removed, codes normalised, name kept")
        << QByteArray("\" DE \",\"Bavaria \",\"02\"\nus,\"New\" York, NY \n")
        << QStringList{"de/02=Bavaria ", "us/ny=New York"} << 2;
    QTest::newRow("duplicates replace the name and still count")
        << QByteArray("de,A,01\nde,B,01\n") << QStringList{"de/01=B"} << 2;
    QTest::newRow("country not checked against the country table")
        << QByteArray("zz,Nowhere,01\n") << QStringList{"zz/01=Nowhere"} << 1;
}

void TestDatabase::regions()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(int, counted);
    LogCapture log;
    geo::Database database;
    database.parseRegions(write(QStringLiteral("regions.txt"), file));
    QStringList actual;
    for (auto c = database.regions().cbegin(); c != database.regions().cend(); ++c) {
        for (auto r = c->cbegin(); r != c->cend(); ++r) {
            actual << c.key() + QLatin1Char('/') + r.key() + QLatin1Char('=') + r.value();
        }
    }
    QCOMPARE(actual, expected);
    QCOMPARE(database.regionLines(), counted);
    QCOMPARE(log.all(), QStringList{QStringLiteral("parsed %1 regions").arg(counted)});
}

void TestDatabase::cities_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // sorted records

    QTest::newRow("five fields, known region")
        << QByteArray("DE,Berlin,16,52.52,13.4\n")
        << QStringList{"Berlin|State of Berlin|Germany|13.4|52.52"};
    QTest::newRow("five fields, unknown region or a country without regions")
        << QByteArray("DE,Nowhere,99,1,2\nFR,Paris,11,48.85,2.35\n")
        << QStringList{"Nowhere||Germany|2|1", "Paris||France|2.35|48.85"};
    QTest::newRow("four fields: no region")
        << QByteArray("DE,Hamburg,53.55,10\n") << QStringList{"Hamburg||Germany|10|53.55"};
    QTest::newRow("codes normalised") << QByteArray(" de ,Bonn, 16 ,50.7,7.1\n")
                                      << QStringList{"Bonn|State of Berlin|Germany|7.1|50.7"};
    QTest::newRow("unknown country dropped, whatever its region")
        << QByteArray("XX,Ghost,16,1,2\nXX,Ghost,1,2\n") << QStringList{};
    QTest::newRow("quotes stay part of a name")
        << QByteArray("DE,\"Quoted\",16,1,2\n")
        << QStringList{"\"Quoted\"|State of Berlin|Germany|2|1"};
    QTest::newRow("white space around coordinates")
        << QByteArray("DE,Ulm, 48.4 , 10 \n") << QStringList{"Ulm||Germany|10|48.4"};
    QTest::newRow("duplicate lines give duplicate records")
        << QByteArray("DE,Twin,1,2\nDE,Twin,1,2\n")
        << QStringList{"Twin||Germany|2|1", "Twin||Germany|2|1"};
    QTest::newRow("CR LF line ends")
        << QByteArray("DE,Essen,51.45,7.01\r\nDE,Jena,50.9,11.6\r\n")
        << QStringList{"Essen||Germany|7.01|51.45", "Jena||Germany|11.6|50.9"};
}

void TestDatabase::cities()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    LogCapture log;
    const geo::Database database = load(Countries, Regions, file);
    QCOMPARE(describe(database.cities()), expected);
    QCOMPARE(log.count(QStringLiteral("parsed ")), 3);
    QVERIFY(log.all().contains(QStringLiteral("parsed %1 cities").arg(expected.size())));
}

void TestDatabase::brokenCityLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // sorted records
    QTest::addColumn<int>("skipped");
    QTest::newRow("three or six fields")
        << QByteArray("DE,Short,1\nDE,Long,x,16,1,2\n\nDE,Jena,50.9,11.6\n")
        << QStringList{"Jena||Germany|11.6|50.9"} << 2;
    QTest::newRow("coordinate that is no number")
        << QByteArray("DE,Kiel,north,10.1\nDE,Void,nan,inf\nDE,Jena,50.9,11.6\n")
        << QStringList{"Jena||Germany|11.6|50.9"} << 2;
    QTest::newRow("coordinates out of range")
        << QByteArray("DE,Far,90.5,0\nDE,Wide,16,0,180.5\nDE,Edge,-90,-180\n")
        << QStringList{"Edge||Germany|-180|-90"} << 2;
    // Cut from "DE,Berlin,16,52.52437,13.41053": it would read as latitude 16, longitude 52.5.
    QTest::newRow("last line cut off")
        << QByteArray("DE,Jena,50.9,11.6\nDE,Berlin,16,52.52437")
        << QStringList{"Jena||Germany|11.6|50.9"} << 1;
    QTest::newRow("last line cut off with CR LF ends")
        << QByteArray("DE,Jena,50.9,11.6\r\nDE,Berlin,16,52.52437,13.4")
        << QStringList{"Jena||Germany|11.6|50.9"} << 1;
}

void TestDatabase::brokenCityLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(int, skipped);
    LogCapture log;
    const geo::Database database = load(Countries, Regions, file);
    QCOMPARE(describe(database.cities()), expected);
    QVERIFY(log.all().contains(QStringLiteral("skipped %1 city lines").arg(skipped)));
}

void TestDatabase::notPlainFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a device") << "device";
    QTest::newRow("folder") << "folder";
    QTest::newRow("too large") << "large";
}

void TestDatabase::notPlainFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cities.txt"));
    if (kind == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cities.txt")));
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(65 * 1024 * 1024)); // sparse: no disk needed
    }
    LogCapture log;
    geo::Database database;
    database.parseCities(path); // returns at once: a pipe would block here
    QVERIFY(database.cities().isEmpty());
    QCOMPARE(database.refusedFiles(), QStringList{path});
    QCOMPARE(log.count(QStringLiteral("refused ")), 1);
}

void TestDatabase::sortOrder()
{
    // By UTF-16 code units: capitals A-Z before small letters, accented letters after both,
    // an empty region first; records equal in all three names keep their file order.
    const QByteArray file = "DE,berlin,1,1\n"
                            "DE,\xC3\x85ngstr\xC3\xB6m,1,1\n" // Å U+00C5
                            "DE,\xC3\x84sch,1,1\n"            // Ä U+00C4
                            "DE,Zeta,1,1\n"
                            "DE,Berlin,16,1,1\n"
                            "DE,Berlin,1,1\n"
                            "US,Berlin,1,1\n"
                            "DE,Same,1,1\n"
                            "DE,Same,2,2\n"
                            "DE,Same,3,3\n"
                            "DE,Berlin,11,1,1\n";
    const geo::Database database = load(Countries, Regions, file);
    QCOMPARE(describe(database.cities()),
             (QStringList{"Berlin||Germany|1|1", "Berlin||United States|1|1",
                          "Berlin|Brandenburg|Germany|1|1", "Berlin|State of Berlin|Germany|1|1",
                          "Same||Germany|1|1", "Same||Germany|2|2", "Same||Germany|3|3",
                          "Zeta||Germany|1|1", "berlin||Germany|1|1",
                          QString::fromUtf8("\xC3\x84sch||Germany|1|1"),
                          QString::fromUtf8("\xC3\x85ngstr\xC3\xB6m||Germany|1|1")}));
    // The index by name keeps file order.
    QCOMPARE(describe(database.named(QStringLiteral("BERLIN"))),
             (QStringList{"berlin||Germany|1|1", "Berlin|State of Berlin|Germany|1|1",
                          "Berlin||Germany|1|1", "Berlin||United States|1|1",
                          "Berlin|Brandenburg|Germany|1|1"}));
}

void TestDatabase::emptyAndAbsentFiles_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("empty files") << true
                                 << QStringList{"parsed 0 countries", "parsed 0 regions",
                                                "parsed 0 cities"};
    QTest::newRow("absent files") << false << QStringList{};
}

void TestDatabase::emptyAndAbsentFiles()
{
    QFETCH(bool, present);
    QFETCH(QStringList, log);
    QTemporaryDir dir;
    if (present) {
        for (const char* name : {"countries.txt", "regions.txt", "cities.txt"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    LogCapture capture;
    geo::Database database;
    database.load(dir.path() + QLatin1Char('/'));
    QCOMPARE(capture.all(), log);
    QVERIFY(database.cities().isEmpty());
    QVERIFY(database.countries().isEmpty());
    QVERIFY(database.search(QString(), geo::Location()).isEmpty());
    QCOMPARE(database.nearest(0, 0), geo::Location::none());
}

void TestDatabase::locationExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("exists");
    QTest::newRow("exact") << "Berlin"
                           << "State of Berlin"
                           << "Germany" << true;
    QTest::newRow("any case") << "BERLIN"
                              << "state of berlin"
                              << "GERMANY" << true;
    QTest::newRow("second of two records with the name") << "berlin"
                                                         << "Illinois"
                                                         << "United States" << true;
    QTest::newRow("no region") << "Hamburg"
                               << ""
                               << "Germany" << true;
    QTest::newRow("wrong region") << "Berlin"
                                  << "Bavaria"
                                  << "Germany" << false;
    QTest::newRow("region given for a city without") << "Hamburg"
                                                     << "Bavaria"
                                                     << "Germany" << false;
    QTest::newRow("not trimmed") << "Berlin "
                                 << "State of Berlin"
                                 << "Germany" << false;
    QTest::newRow("unknown name") << "Atlantis"
                                  << ""
                                  << "" << false;
    QTest::newRow("custom place") << "Custom city"
                                  << ""
                                  << "" << false;
    QTest::newRow("empty record") << ""
                                  << ""
                                  << "" << false;
}

void TestDatabase::locationExists()
{
    QFETCH(QString, name);
    QFETCH(QString, region);
    QFETCH(QString, country);
    QFETCH(bool, exists);
    const geo::Database database =
        load(Countries, Regions,
             "DE,Berlin,16,52.5,13.4\nUS,Berlin,IL,42.0,-88.0\nDE,Hamburg,53.5,10\n");
    QCOMPARE(database.locationExists(name, region, country), exists);
}

void TestDatabase::populationFile_data()
{
    QTest::addColumn<QByteArray>("population"); // null: no file
    QTest::addColumn<QStringList>("expected");  // nearest by the search of "a"
    QTest::addColumn<bool>("ignored");
    const QStringList byName{"Aa", "Ab", "Ac"};
    QTest::newRow("no file: by name") << QByteArray() << byName << false;
    QTest::newRow("numbers per line, the skipped line counted")
        << QByteArray("# population of each line of cities.txt: 4\n5\n999\n7\n6\n")
        << QStringList{"Ab", "Ac", "Aa"} << false;
    QTest::newRow("a count for another file")
        << QByteArray("# population of each line of cities.txt: 3\n5\n7\n6\n") << byName << true;
    QTest::newRow("no header") << QByteArray("5\n999\n7\n6\n") << byName << true;
    QTest::newRow("numbers that do not read count as unknown")
        << QByteArray("# population of each line of cities.txt: 4\nmany\n1\n-3\n2\n")
        << QStringList{"Ac", "Aa", "Ab"} << false;
    QTest::newRow("a short file: the rest unknown")
        << QByteArray("# population of each line of cities.txt: 4\n5\n") << byName << false;
}

// Populations come from a file of their own, one number for each line of the cities file.
void TestDatabase::populationFile()
{
    QFETCH(QByteArray, population);
    QFETCH(QStringList, expected);
    QFETCH(bool, ignored);
    LogCapture log;
    // The second line is skipped, but still has its number.
    const geo::Database database =
        load(Countries, Regions, "DE,Aa,1,1\nDE,broken\nDE,Ab,1,1\nDE,Ac,1,1\n", population);
    QCOMPARE(names(database.search(QStringLiteral("a"), geo::Location())), expected);
    QCOMPARE(log.count(QStringLiteral("ignored ")), ignored ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
