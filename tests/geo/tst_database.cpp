// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading the three database files line by line, the sorted city list, and the two searches
// over it, each on a small fixture that shows one rule.
#include "geo/database.h"
#include "tests/common/logcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Three countries and four regions shared by most tests. Illinois gives a US city a region, and
// France has none, so a French city always has an empty region.
const QByteArray Countries = "\"Germany\",\"DE\"\n"
                             "\"United States\",\"US\"\n"
                             "\"France\",\"FR\"\n";
const QByteArray Regions = "DE,State of Berlin,16\n"
                           "DE,Brandenburg,11\n"
                           "DE,Bavaria,02\n"
                           "US,Illinois,IL\n";

// "name|region|country|longitude|latitude", as the tables below write records.
QString describe(const geo::Location& l)
{
    // Longitude comes before latitude, the reverse of the order in a cities line.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(l.name(), l.region(), l.country())
        .arg(l.longitude())
        .arg(l.latitude());
}

QStringList describe(const QVector<geo::Location>& locations)
{
    QStringList result;
    for (const geo::Location& l : locations) {
        result << describe(l);
    }
    return result;
}

// Names only, for checks where region and coordinates do not matter.
QStringList names(const QVector<geo::Location>& locations)
{
    QStringList result;
    for (const geo::Location& l : locations) {
        result << l.name();
    }
    return result;
}

} // namespace

// Each test writes its fixture files into the one temporary folder, which is replaced file by
// file, and builds a fresh database. Most tests capture the log, because counts of parsed,
// skipped, refused and ignored lines are only visible there.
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
    void search_data();
    void search();
    void fold_data();
    void fold();
    void ranking_data();
    void ranking();
    void populationFile_data();
    void populationFile();
    void nearest_data();
    void nearest();

private:
    QString write(const QString& name, const QByteArray& content);
    // A database from these files, each written only when given.
    geo::Database load(const QByteArray& countries, const QByteArray& regions,
                       const QByteArray& cities, const QByteArray& population = QByteArray());

    QTemporaryDir m_dir;
};

// Any failure to open or to write every byte ends the run with qFatal.
QString TestDatabase::write(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Countries and regions come before cities, since city lines are resolved against both tables.
// Only a null population array skips the population file.
geo::Database TestDatabase::load(const QByteArray& countries, const QByteArray& regions,
                                 const QByteArray& cities, const QByteArray& population)
{
    geo::Database database;
    database.parseCountries(write(QStringLiteral("countries.txt"), countries));
    database.parseRegions(write(QStringLiteral("regions.txt"), regions));
    database.parseCities(write(QStringLiteral("cities.txt"), cities),
                         population.isNull() ? QString()
                                             : write(QStringLiteral("population.txt"), population));
    return database;
}

// Keys are codes: lower-cased, trimmed, with inner white space folded to one space. Names are kept
// as written apart from surrounding quotes. The map iterates in key order, so every expected list
// is in code order.
void TestDatabase::countries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // "code=name", in code order

    // The quotes around a field are removed, and the comma inside the quoted name does not split
    // it.
    QTest::newRow("quoted name with a comma, code in capitals with spaces")
        << QByteArray("\"Korea, Republic of\",\"  KR \"\n") << QStringList{"kr=Korea, Republic of"};
    // A line without a comma uses the whole line as both name and code, with the code lower-cased.
    QTest::newRow("no comma: the whole line is name and code")
        << QByteArray("Atlantis\n") << QStringList{"atlantis=Atlantis"};
    QTest::newRow("inner white space of a code folds")
        << QByteArray("Twin,A \t B\n") << QStringList{"a b=Twin"};
    QTest::newRow("spaces around a name are kept")
        << QByteArray(" Spaced ,sp\n") << QStringList{"sp= Spaced "};
    // A line with an empty name, a code that is empty or only spaces, or no text at all adds
    // nothing.
    QTest::newRow("empty name or code, empty line")
        << QByteArray(",xx\nNameless,\nBlank,   \n\n") << QStringList{};
    // One name per code. Codes compare after lower-casing, and the later line wins.
    QTest::newRow("a later line with the same code replaces the name")
        << QByteArray("Old,aa\nNew,AA\n") << QStringList{"aa=New"};
    // A leading byte-order mark is dropped, the CR of each CR LF is not part of the code, and
    // names are decoded as UTF-8.
    QTest::newRow("byte-order mark and CR LF line ends")
        << QByteArray("\xEF\xBB\xBF"
                      "Alpha,aa\r\nC\xC3\xB4te d'Ivoire,ci\r\n")
        << QStringList{"aa=Alpha", QString::fromUtf8("ci=C\xC3\xB4te d'Ivoire")};
}

// Parsing logs exactly one line, the count of countries kept, which equals the map size in every
// row.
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

// Regions are keyed first by country code and then by region code, both normalised like country
// codes. "counted" is the number of lines accepted, duplicates included, so it can exceed the
// number of entries.
void TestDatabase::regions_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // "country/code=name"
    QTest::addColumn<int>("counted");

    QTest::newRow("four fields: the fourth is ignored")
        << QByteArray("de,State of Berlin,16,extra\n") << QStringList{"de/16=State of Berlin"} << 1;
    // Each of these five lines lacks a field it needs, so none is counted.
    QTest::newRow("empty name, code or country; too few fields")
        << QByteArray("de,,16\nde,Nocode,\n,Nocountry,01\nde,16\nlonely\n") << QStringList{} << 0;
    // Quotes are removed even when they surround only part of the name field ("New" York becomes
    // New York). The trailing space of "Bavaria " survives, and " NY " becomes ny.
    QTest::newRow("quotes removed, codes normalised, name kept")
        << QByteArray("\" DE \",\"Bavaria \",\"02\"\nus,\"New\" York, NY \n")
        << QStringList{"de/02=Bavaria ", "us/ny=New York"} << 2;
    // The second line replaces the first, yet both count: 2 lines accepted, 1 entry left.
    QTest::newRow("duplicates replace the name and still count")
        << QByteArray("de,A,01\nde,B,01\n") << QStringList{"de/01=B"} << 2;
    QTest::newRow("country not checked against the country table")
        << QByteArray("zz,Nowhere,01\n") << QStringList{"zz/01=Nowhere"} << 1;
}

// Both levels are maps, so the flattened list comes out in country order, then region-code order.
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
    // regionLines counts accepted lines, not distinct regions.
    QCOMPARE(database.regionLines(), counted);
    QCOMPARE(log.all(), QStringList{QStringLiteral("parsed %1 regions").arg(counted)});
}

// A five-field line carries a region code, which is looked up in the regions table; a four-field
// line has no region. In the file, latitude comes before longitude.
void TestDatabase::cities_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // sorted records

    QTest::newRow("five fields, known region")
        << QByteArray("DE,Berlin,16,52.52,13.4\n")
        << QStringList{"Berlin|State of Berlin|Germany|13.4|52.52"};
    // A region code missing from the table leaves the region empty but keeps the city.
    QTest::newRow("five fields, unknown region or a country without regions")
        << QByteArray("DE,Nowhere,99,1,2\nFR,Paris,11,48.85,2.35\n")
        << QStringList{"Nowhere||Germany|2|1", "Paris||France|2.35|48.85"};
    QTest::newRow("four fields: no region")
        << QByteArray("DE,Hamburg,53.55,10\n") << QStringList{"Hamburg||Germany|10|53.55"};
    QTest::newRow("codes normalised") << QByteArray(" de ,Bonn, 16 ,50.7,7.1\n")
                                      << QStringList{"Bonn|State of Berlin|Germany|7.1|50.7"};
    // A country code missing from the countries table drops the line, in both its four- and
    // five-field forms.
    QTest::newRow("unknown country dropped, whatever its region")
        << QByteArray("XX,Ghost,16,1,2\nXX,Ghost,1,2\n") << QStringList{};
    // Unlike in the countries and regions files, quotes in a city name are kept.
    QTest::newRow("quotes stay part of a name")
        << QByteArray("DE,\"Quoted\",16,1,2\n")
        << QStringList{"\"Quoted\"|State of Berlin|Germany|2|1"};
    QTest::newRow("white space around coordinates")
        << QByteArray("DE,Ulm, 48.4 , 10 \n") << QStringList{"Ulm||Germany|10|48.4"};
    // No de-duplication: two identical lines give two records.
    QTest::newRow("duplicate lines give duplicate records")
        << QByteArray("DE,Twin,1,2\nDE,Twin,1,2\n")
        << QStringList{"Twin||Germany|2|1", "Twin||Germany|2|1"};
    QTest::newRow("CR LF line ends")
        << QByteArray("DE,Essen,51.45,7.01\r\nDE,Jena,50.9,11.6\r\n")
        << QStringList{"Essen||Germany|7.01|51.45", "Jena||Germany|11.6|50.9"};
}

// Loading logs one "parsed" line for each of the three files, one of them with the number of
// cities kept.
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

// "skipped" counts only non-empty lines. The empty third line of the first row is not among the 2
// skipped.
void TestDatabase::brokenCityLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // sorted records
    QTest::addColumn<int>("skipped");
    QTest::newRow("three or six fields")
        << QByteArray("DE,Short,1\nDE,Long,x,16,1,2\n\nDE,Jena,50.9,11.6\n")
        << QStringList{"Jena||Germany|11.6|50.9"} << 2;
    // "north", "nan" and "inf" all count as no number, and the line is skipped.
    QTest::newRow("coordinate that is no number")
        << QByteArray("DE,Kiel,north,10.1\nDE,Void,nan,inf\nDE,Jena,50.9,11.6\n")
        << QStringList{"Jena||Germany|11.6|50.9"} << 2;
    // Latitude must lie within -90 to 90 and longitude within -180 to 180, bounds included: -90,
    // -180 is kept, while 90.5 and 180.5 are not.
    QTest::newRow("coordinates out of range")
        << QByteArray("DE,Far,90.5,0\nDE,Wide,16,0,180.5\nDE,Edge,-90,-180\n")
        << QStringList{"Edge||Germany|-180|-90"} << 2;
    // Cut from "DE,Berlin,16,52.52437,13.41053": it would read as latitude 16, longitude 52.5.
    QTest::newRow("last line cut off")
        << QByteArray("DE,Jena,50.9,11.6\nDE,Berlin,16,52.52437")
        << QStringList{"Jena||Germany|11.6|50.9"} << 1;
    // A last line without a line end is skipped even when it has five well-formed fields, and the
    // same holds with CR LF endings.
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

// Each kind puts something other than a regular file of acceptable size at the cities path.
void TestDatabase::notPlainFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a device") << "device";
    QTest::newRow("folder") << "folder";
    QTest::newRow("too large") << "large";
}

// The path is refused without its content being read. It is listed in refusedFiles, and one
// "refused" line is logged.
void TestDatabase::notPlainFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cities.txt"));
    if (kind == QLatin1String("pipe")) {
        // mkfifo is POSIX. Opening a FIFO for reading blocks until a writer appears, so reading it
        // would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // A symbolic link whose target is a device that never reaches an end of file.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cities.txt")));
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // A 65 MiB file is refused as too large, so the size limit lies at or below this.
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
    // cities() is already sorted after loading, by name, then region, then country:
    // Berlin||Germany comes before Berlin||United States, and both come before Berlin|Brandenburg.
    // named() matches "BERLIN" without regard to case.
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

// Empty files are still read and log zero counts. Absent files are not read and log nothing.
void TestDatabase::emptyAndAbsentFiles_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("empty files") << true
                                 << QStringList{"parsed 0 countries", "parsed 0 regions",
                                                "parsed 0 cities"};
    QTest::newRow("absent files") << false << QStringList{};
}

// Either way every query answers empty: no cities or countries, an empty search even for an empty
// lookup, and nearest returns the none record.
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
    // The three files written above are found under this folder prefix.
    database.load(dir.path() + QLatin1Char('/'));
    QCOMPARE(capture.all(), log);
    QVERIFY(database.cities().isEmpty());
    QVERIFY(database.countries().isEmpty());
    QVERIFY(database.search(QString(), geo::Location()).isEmpty());
    QCOMPARE(database.nearest(0, 0), geo::Location::none());
}

// Name, region and country compare without regard to case but without trimming. The region must
// match too, and must be empty for a city filed without one.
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
    // The Illinois Berlin is the second record with that name, so the check must look past the
    // first one.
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
    // A place that was never in the database does not exist, whatever its name.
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

// The expected column lists names in result order. A leading "N: " fixes the result size at N and
// checks only the listed prefix.
void TestDatabase::search_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<geo::Location>("current");
    QTest::addColumn<QStringList>("expected"); // names, or "N: name" for the first N names

    const geo::Location berlin(13.4, 52.5, "Berlin", "State of Berlin", "Germany");
    const geo::Location custom(5, 6, "Custom city");
    const geo::Location nowhere;

    // The lookup matches anywhere inside a name, so all three Berlins match "erli".
    QTest::newRow("inside a name, any position")
        << "erli" << nowhere << QStringList{"Berlin", "Berlin", "Berlin"};
    // The space must match a real space: "Lin Town" contains "lin ", while "Berlin" ends right
    // after "lin".
    QTest::newRow("trailing space does not match a name's end")
        << "lin " << nowhere << QStringList{"Lin Town"};
    QTest::newRow("region and country names are not searched")
        << "bavaria" << nowhere << QStringList{};
    // "enaa" would match only across the end of Aachen and the start of Aalen, so it finds
    // nothing.
    QTest::newRow("no match across neighbouring names") << "enaa" << nowhere << QStringList{};
    // A lookup holding a line feed between two names matches neither of them.
    QTest::newRow("line feed in the lookup") << "aachen\naalen" << nowhere << QStringList{};
    // The State of Berlin record is current and comes first. The Brandenburg Berlin shares its
    // name and country and is left out, so only the US Berlin follows.
    QTest::newRow("current listed once and first; same name and country left out")
        << "berlin" << berlin << QStringList{"Berlin", "Berlin"};
    QTest::newRow("custom place first") << "zzz" << custom << QStringList{"Custom city"};
    // An empty lookup gives the current place, then cities in sorted order, 30 in all.
    QTest::newRow("empty lookup: current and the first cities")
        << "" << custom << QStringList{"Custom city", "Aachen", "Aalen", "Berlin"};
    // Forty "City NN" entries overflow the cap of 30, and a custom current place takes one of the
    // 30 slots.
    QTest::newRow("at most 30, the current one included")
        << "city" << custom << QStringList{"30: Custom city", "City 00", "City 01"};
    QTest::newRow("at most 30 without a current one")
        << "city" << nowhere << QStringList{"30: City 00", "City 01"};
}

// The fixture holds 46 cities: six named ones and forty called City 00 to City 39.
void TestDatabase::search()
{
    QFETCH(QString, lookup);
    QFETCH(geo::Location, current);
    QFETCH(QStringList, expected);

    QByteArray file = "DE,Berlin,16,52.5,13.4\n"
                      "DE,Berlin,11,52.4,13.0\n" // same name and country, other region
                      "US,Berlin,IL,42.0,-88.0\n"
                      "DE,Aalen,48.8,10.1\n"
                      "DE,Aachen,50.8,6.1\n"
                      "DE,Lin Town,16,1,1\n";
    for (int i = 0; i < 40; ++i) {
        // Zero padding to two digits makes sorted order follow number order.
        file += QStringLiteral("US,City %1,1,1\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    }
    const geo::Database database = load(Countries, Regions, file);
    const QVector<geo::Location> result = database.search(lookup, current);

    // For an "N: " row, strip the count from the first name, check the size, and compare only the
    // listed prefix.
    if (!expected.isEmpty() && expected.first().contains(QLatin1String(": "))) {
        const int count = expected.first().section(QLatin1String(": "), 0, 0).toInt();
        expected.first() = expected.first().section(QLatin1String(": "), 1);
        QCOMPARE(result.size(), count);
        QCOMPARE(names(result).mid(0, expected.size()), expected);
        return;
    }
    QCOMPARE(names(result).mid(0, expected.size()), expected);
    // An empty lookup fills all 30 slots from the 46 cities. Any other lookup must return exactly
    // the listed names.
    if (lookup.isEmpty()) {
        QCOMPARE(result.size(), 30);
    } else {
        QCOMPARE(result.size(), expected.size());
    }
    if (!current.name().isEmpty()) {
        QCOMPARE(result.first(), current);
    }
    // The second result for "berlin" is the US record, which confirms that the Brandenburg one was
    // dropped.
    if (lookup == QLatin1String("berlin")) {
        QCOMPARE(result.at(1).country(), QStringLiteral("United States"));
    }
}

// fold lower-cases, strips accents, spells out letters such as ß, Æ, ø and Ł, turns hyphens and
// dashes into spaces and unifies apostrophes. The result is UTF-8 bytes.
void TestDatabase::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("folded");
    QTest::newRow("case and accents") << QString::fromUtf8("S\xC3\xA3o PAULO") << QByteArray("sao paulo");
    QTest::newRow("accent written as a combining mark")
        << QString::fromUtf8("Zu\xCC\x88rich") << QByteArray("zurich");
    QTest::newRow("letters spelled out") << QString::fromUtf8("Stra\xC3\x9F" "e \xC3\x86r\xC3\xB8 \xC5\x81\xC3\xB3" "d\xC5\xBA")
                                         << QByteArray("strasse aero lodz");
    // Each hyphen or dash becomes exactly one space, and neighbouring spaces are not collapsed: "
    // – " gives three spaces. The backtick becomes an apostrophe.
    QTest::newRow("hyphens and dashes as spaces, apostrophes alike")
        << QString::fromUtf8("Winston-Salem L\xE2\x80\x99" "Aquila \xE2\x80\x93 x`y")
        << QByteArray("winston salem l'aquila   x'y");
    // Cyrillic letters are only lower-cased, so the result is not ASCII.
    QTest::newRow("other scripts lower-cased")
        << QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0")
        << QString::fromUtf8("\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0").toUtf8();
    // The fi ligature becomes the two letters f and i.
    QTest::newRow("a ligature") << QString::fromUtf8("\xEF\xAC\x81nland") << QByteArray("finland");
}

void TestDatabase::fold()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, folded);
    QCOMPARE(geo::Database::fold(text), folded);
}

// Matches rank in tiers: the whole name, then names that start with the lookup, then names with a
// later word that starts with it, then matches anywhere. Within a tier, larger populations come
// first.
void TestDatabase::ranking_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<geo::Location>("current");
    QTest::addColumn<QStringList>("expected"); // "name/country code" of every record

    const geo::Location nowhere;
    const geo::Location sydney(151.2, -33.9, "Sydney", "", "Australia");
    QTest::newRow("the name, then names starting with it, words, anywhere; by population")
        << "sydney" << nowhere
        << QStringList{"Sydney/AU", "Sydney/CA", "Sydneyville/US", "North Sydney/AU",
                       "Hampden Sydney/US", "Oldsydney/US"};
    // Sydney in Australia is current and comes first. The record with the same name and country is
    // not repeated after it.
    QTest::newRow("the current place first, its like left out")
        << "SYDNEY" << sydney
        << QStringList{"Sydney/CA", "Sydneyville/US", "North Sydney/AU", "Hampden Sydney/US",
                       "Oldsydney/US"};
    QTest::newRow("accents and case ignored both ways")
        << "sao paulo" << nowhere << QStringList{QString::fromUtf8("S\xC3\xA3o Paulo/BR")};
    // "Zür" folds to "zur". Zürich starts with it and ranks before Lake Zurich, where it starts a
    // later word.
    QTest::newRow("typed with the accent") << QString::fromUtf8("Z\xC3\xBCR") << nowhere
                                           << QStringList{QString::fromUtf8("Z\xC3\xBCrich/CH"), "Lake Zurich/US"};
    // Oldberg Bergen, with a population of 10, outranks Heidelberg, with 160000, because a word
    // start is a higher tier than a match inside a word.
    QTest::newRow("a later word of the name counts as a word")
        << "berg" << nowhere << QStringList{"Oldberg Bergen/DE", "Heidelberg/DE"};
    // An empty lookup lists the largest populations first: São Paulo with 10000000, Oldsydney with
    // 9000000, and Sydney in Australia with 4600000.
    QTest::newRow("empty: the most populous") << "" << nowhere
        << QStringList{QString::fromUtf8("S\xC3\xA3o Paulo/BR"), "Oldsydney/US", "Sydney/AU"};
}

// Country names are mapped back to codes through the countries map, looked up by value, and
// upper-cased to give the "name/CODE" form.
void TestDatabase::ranking()
{
    QFETCH(QString, lookup);
    QFETCH(geo::Location, current);
    QFETCH(QStringList, expected);
    const QByteArray countries = "Australia,AU\nCanada,CA\nUnited States,US\nBrazil,BR\n"
                                 "Switzerland,CH\nGermany,DE\n";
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
    // The header's count of 11 must equal the number of lines in cities.txt, and the numbers
    // follow in the same line order.
    const QByteArray population = "# population of each line of cities.txt: 11\n"
                                  "1000\n60000\n100000\n4600000\n9000000\n500000\n"
                                  "10000000\n400000\n20000\n160000\n10\n";
    // There is no regions file content, and every city line here has four fields.
    const geo::Database database = load(countries, {}, cities, population);
    QStringList actual;
    const QVector<geo::Location> result = database.search(lookup, current);
    // With a current place, the first result is that place and is checked on its own.
    for (int i = current.name().isEmpty() ? 0 : 1; i < result.size(); ++i) {
        const QString& country = result.at(i).country();
        actual << result.at(i).name() + QLatin1Char('/') +
                      database.countries().key(country).toUpper();
    }
    if (!current.name().isEmpty()) {
        QCOMPARE(result.first(), current);
    }
    QCOMPARE(actual.mid(0, expected.size()), expected);
    // An empty lookup returns more than the three checked, so its size is not compared.
    if (!lookup.isEmpty()) {
        QCOMPARE(actual.size(), expected.size());
    }
}

// Without usable populations, the search for "a" lists the cities by name; with them, larger
// populations come first.
void TestDatabase::populationFile_data()
{
    QTest::addColumn<QByteArray>("population"); // null: no file
    QTest::addColumn<QStringList>("expected");  // nearest by the search of "a"
    QTest::addColumn<bool>("ignored");
    const QStringList byName{"Aa", "Ab", "Ac"};
    QTest::newRow("no file: by name") << QByteArray() << byName << false;
    // The broken second cities line is skipped but still takes 999, so Ab gets 7, Ac 6 and Aa 5.
    QTest::newRow("numbers per line, the skipped line counted")
        << QByteArray("# population of each line of cities.txt: 4\n5\n999\n7\n6\n")
        << QStringList{"Ab", "Ac", "Aa"} << false;
    // The header says 3 while the cities file has 4 lines, so the whole file is ignored, and this
    // is logged once.
    QTest::newRow("a count for another file")
        << QByteArray("# population of each line of cities.txt: 3\n5\n7\n6\n") << byName << true;
    // Without the header line, the file is ignored as well.
    QTest::newRow("no header") << QByteArray("5\n999\n7\n6\n") << byName << true;
    // "many" and "-3" are unknown. Ac, with a known 2, comes first, and the unknown Aa and Ab
    // follow by name.
    QTest::newRow("numbers that do not read count as unknown")
        << QByteArray("# population of each line of cities.txt: 4\nmany\n1\n-3\n2\n")
        << QStringList{"Ac", "Aa", "Ab"} << false;
    // Only Aa gets a number (5); the rest are unknown, and the order stays by name.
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
    // An empty current location adds no leading place, so the result is just the three matching
    // cities.
    QCOMPARE(names(database.search(QStringLiteral("a"), geo::Location())), expected);
    QCOMPARE(log.count(QStringLiteral("ignored ")), ignored ? 1 : 0);
}

// Distance is the sum of the absolute longitude and latitude differences, with no wrap at ±180. A
// city is only taken within 30, inclusive.
void TestDatabase::nearest_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<QString>("expected"); // empty: the empty record

    QTest::newRow("on a city") << 13.4 << 52.5 << "Berlin";
    // Pole lies at longitude 0, latitude -90. From (10, -70) the distance is 10 + 20 = 30, exactly
    // the limit; from 10.5 it is 30.5.
    QTest::newRow("exactly 30 away counts") << 10.0 << -70.0 << "Pole";
    QTest::newRow("more than 30 away from every city") << 10.5 << -70.0 << "";
    // From -179, Dateline at longitude 179 is 358 away, not 2.
    QTest::newRow("no wrap at 180") << -179.0 << 20.0 << "";
    // From 178, Dateline is 1 away.
    QTest::newRow("from the other side it is near") << 178.0 << 20.0 << "Dateline";
    // Alpha at longitude -40 and Beta at -60 both lie 10 from (-50, 0). Alpha wins as the first in
    // sorted order.
    QTest::newRow("tie: the first in sorted order") << -50.0 << 0.0 << "Alpha";
    // Diagonal lies nearer as the crow flies (4.2 against 5), but the sum of the two
    // differences is what counts (6 against 5).
    QTest::newRow("summed differences, not straight-line distance") << 100.0 << -40.0 << "Straight";
}

void TestDatabase::nearest()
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
        QCOMPARE(near, geo::Location::none());
        // The none record carries 360 for both coordinates, outside every valid range.
        QCOMPARE(near.longitude(), 360.0);
        QCOMPARE(near.latitude(), 360.0);
    } else {
        QCOMPARE(near.name(), expected);
    }
}

// GUI-less main: the tests need a QCoreApplication but no window.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
