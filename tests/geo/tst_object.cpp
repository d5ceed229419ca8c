// SPDX-License-Identifier: AGPL-3.0-or-later
// The Geo object: the stored location and its restore, the setters, both searches through
// the pool and back, the QML module, and its lifetime while searches run.
#include "geo/object.h"
#include "global/object.h"
#include "astro/calculation.h"
#include "astro/ephemeris.h"
#include "astro/primitives.h"
#include "tests/common/watchdog.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const QByteArray Countries = "\"Germany\",\"DE\"\n\"United States\",\"US\"\n";
const QByteArray Regions = "DE,State of Berlin,16\nDE,Hamburg,04\nUS,Illinois,IL\n";
const QByteArray Cities = "DE,Berlin,16,52.5,13.4\n"
                          "DE,Hamburg,04,53.55,10.0\n"
                          "US,Berlin,IL,42.0,-88.0\n"
                          "DE,Twin,1.0,1.0\n"
                          "DE,Twin,2.0,2.0\n"
                          "DE,Bernau,52.7,13.6\n";

const geo::Location Berlin(13.4, 52.5, "Berlin", "State of Berlin", "Germany");
const geo::Location Hamburg(10.0, 53.55, "Hamburg", "Hamburg", "Germany");

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

QSettings& settings()
{
    return *Global()->settings();
}

void clearStored()
{
    settings().remove(QStringLiteral("location"));
}

void store(const QVariant& name, const QVariant& region, const QVariant& country,
           const QVariant& longitude, const QVariant& latitude)
{
    settings().beginGroup(QStringLiteral("location"));
    settings().setValue(QStringLiteral("name"), name);
    settings().setValue(QStringLiteral("region"), region);
    settings().setValue(QStringLiteral("country"), country);
    settings().setValue(QStringLiteral("longitude"), longitude);
    settings().setValue(QStringLiteral("latitude"), latitude);
    settings().endGroup();
}

void store(const geo::Location& l)
{
    store(l.name(), l.region(), l.country(), l.longitude(), l.latitude());
}

// The five stored values as the settings hold them.
QVariantList stored()
{
    settings().beginGroup(QStringLiteral("location"));
    QVariantList values;
    for (const char* key : {"name", "region", "country", "longitude", "latitude"}) {
        values << settings().value(QLatin1String(key));
    }
    settings().endGroup();
    return values;
}

// Collects what arrives on the GUI thread, as QML would receive it.
struct Receiver : QObject
{
    explicit Receiver(geo::Object& geo)
    {
        connect(&geo, &geo::Object::searchCompleted, this, [this](geo::LocationList* list) {
            onGuiThread = onGuiThread && QThread::currentThread() == thread();
            lists.emplace_back(list);
        });
        connect(&geo, &geo::Object::searchCoordsCompleted, this, [this](const geo::Location& l) {
            onGuiThread = onGuiThread && QThread::currentThread() == thread();
            nearest.append(l);
        });
    }
    std::vector<std::unique_ptr<geo::LocationList>> lists;
    QVector<geo::Location> nearest;
    bool onGuiThread = true;
};

QStringList names(const geo::LocationList& list)
{
    QStringList result;
    for (int i = 0; i < list.length(); ++i) {
        result << list.at(i).name();
    }
    return result;
}

} // namespace

class TestObject : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { clearStored(); }
    void restore_data();
    void restore();
    void setLocation_data();
    void setLocation();
    void customPlace_data();
    void customPlace();
    void storedGettersReadTheSettings();
    void searchDelivery();
    void typedLetterByLetter_data();
    void typedLetterByLetter();
    void coordinateBurst();
    void searchTakesTheLocationOfItsStart();
    void setLocationIndex_data();
    void setLocationIndex();
    void searchCoords();
    void qmlModule();
    void destroyedWhileSearching();
    void nothingAfterQuit(); // last: the application quits only once

private:
    QTemporaryDir m_dir;
    QString m_small;
    QString m_large;
};

void TestObject::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_small = m_dir.filePath(QStringLiteral("small")) + QLatin1Char('/');
    writeFile(m_small + QStringLiteral("geo/countries.txt"), Countries);
    writeFile(m_small + QStringLiteral("geo/regions.txt"), Regions);
    writeFile(m_small + QStringLiteral("geo/cities.txt"), Cities);

    // Enough cities that a search is still running when the object goes or the next is asked.
    m_large = m_dir.filePath(QStringLiteral("large")) + QLatin1Char('/');
    QByteArray cities = Cities;
    for (int i = 0; i < 40000; ++i) {
        cities += QStringLiteral("DE,Place %1,16,%2,%3\n").arg(i).arg(i % 90).arg(i % 180).toUtf8();
    }
    writeFile(m_large + QStringLiteral("geo/countries.txt"), Countries);
    writeFile(m_large + QStringLiteral("geo/regions.txt"), Regions);
    writeFile(m_large + QStringLiteral("geo/cities.txt"), cities);

    Global()->setResourcePath(m_small);
}

void TestObject::restore_data()
{
    QTest::addColumn<QVariantList>("values"); // name, region, country, longitude, latitude
    QTest::addColumn<geo::Location>("expected");
    QTest::addColumn<QVariantList>("storedAfter");

    const QVariantList none;
    QTest::newRow("first start: zero and empty, and the keys are written")
        << none << geo::Location() << QVariantList{"", "", "", 0.0, 0.0};
    QTest::newRow("a known city takes the database's coordinates, nothing written")
        << QVariantList{"Berlin", "State of Berlin", "Germany", 1.0, 2.0} << Berlin
        << QVariantList{"Berlin", "State of Berlin", "Germany", 1.0, 2.0};
    QTest::newRow("a known city in other case gets the database's record")
        << QVariantList{"BERLIN", "state of berlin", "GERMANY", 1.0, 2.0} << Berlin
        << QVariantList{"BERLIN", "state of berlin", "GERMANY", 1.0, 2.0};
    QTest::newRow("equal records: the last in file order")
        << QVariantList{"Twin", "", "Germany", 0.0, 0.0}
        << geo::Location(2, 2, "Twin", "", "Germany")
        << QVariantList{"Twin", "", "Germany", 0.0, 0.0};
    QTest::newRow("a city no longer in the database is kept as stored")
        << QVariantList{"Atlantis", "", "Nowhere", 7.5, -8.25}
        << geo::Location(7.5, -8.25, "Atlantis", "", "Nowhere")
        << QVariantList{"Atlantis", "", "Nowhere", 7.5, -8.25};
    QTest::newRow("a custom place")
        << QVariantList{"Custom city", "", "", -180.0, 90.0} << geo::Location(-180, 90, "Custom city")
        << QVariantList{"Custom city", "", "", -180.0, 90.0};
    QTest::newRow("coordinates out of range read as 0")
        << QVariantList{"Custom city", "", "", 200.0, -90.5} << geo::Location(0, 0, "Custom city")
        << QVariantList{"Custom city", "", "", 0.0, 0.0};
    QTest::newRow("a longitude beyond any double's use reads as 0")
        << QVariantList{"Custom city", "", "", "1e39", 10.0} << geo::Location(0, 10, "Custom city")
        << QVariantList{"Custom city", "", "", 0.0, 10.0};
    QTest::newRow("numbers that do not read count as 0")
        << QVariantList{"Custom city", "", "", "east", "nan"} << geo::Location(0, 0, "Custom city")
        << QVariantList{"Custom city", "", "", 0.0, 0.0};
}

void TestObject::restore()
{
    QFETCH(QVariantList, values);
    QFETCH(geo::Location, expected);
    QFETCH(QVariantList, storedAfter);
    if (!values.isEmpty()) {
        store(values.at(0), values.at(1), values.at(2), values.at(3), values.at(4));
    }
    geo::Object geo;
    QCOMPARE(geo.location(), expected);
    const QVariantList after = stored();
    QCOMPARE(after.size(), storedAfter.size());
    for (int i = 0; i < after.size(); ++i) {
        QVERIFY2(after.at(i).isValid(), "key missing");
        if (storedAfter.at(i).type() == QVariant::Double) {
            QCOMPARE(after.at(i).toDouble(), storedAfter.at(i).toDouble());
        } else {
            QCOMPARE(after.at(i).toString(), storedAfter.at(i).toString());
        }
    }
}

void TestObject::setLocation_data()
{
    QTest::addColumn<geo::Location>("assigned");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same names, other coordinates")
        << geo::Location(1, 2, "Berlin", "State of Berlin", "Germany") << false;
    QTest::newRow("same names in other case")
        << geo::Location(1, 2, "berlin", "STATE OF BERLIN", "germany") << false;
    QTest::newRow("a changed name")
        << geo::Location(13.4, 52.5, "Berlinn", "State of Berlin", "Germany") << false;
    QTest::newRow("the coordinate search's empty record") << geo::Location::none() << false;
    QTest::newRow("a custom place") << geo::Location(5, 6, "Custom city") << false;
    QTest::newRow("another city, coordinates as given")
        << geo::Location(1, 2, "Hamburg", "Hamburg", "Germany") << true;
    QTest::newRow("same name in another country")
        << geo::Location(-88, 42, "Berlin", "Illinois", "United States") << true;
}

void TestObject::setLocation()
{
    QFETCH(geo::Location, assigned);
    QFETCH(bool, accepted);
    store(Berlin);
    geo::Object geo;
    QSignalSpy changed(&geo, &geo::Object::locationChanged);
    QSignalSpy nameChanged(&geo, &geo::Object::storedNameChanged);
    geo.setLocation(assigned);
    const geo::Location expected = accepted ? assigned : Berlin;
    QCOMPARE(geo.location(), expected);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(changed.at(0).at(0).value<geo::Location>(), assigned);
        QCOMPARE(nameChanged.count(), assigned.name() == Berlin.name() ? 0 : 1);
    }
    QCOMPARE(geo.storedName(), expected.name());
    QCOMPARE(geo.storedCountry(), expected.country());
    QCOMPARE(geo.storedLongitude(), expected.longitude());
}

void TestObject::customPlace_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("value");
    QTest::addColumn<geo::Location>("expected"); // default: nothing changes

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("setLatitude keeps the longitude")
        << "latitude" << -33.5 << geo::Location(13.4, -33.5, "Custom city");
    QTest::newRow("setLongitude with the same value still announces")
        << "longitude" << 13.4 << geo::Location(13.4, 52.5, "Custom city");
    QTest::newRow("clearLocation") << "clear" << 0.0 << geo::Location(0, 0, "Custom city");
    QTest::newRow("a longitude that is no number") << "longitude" << nan << geo::Location();
    QTest::newRow("an infinite latitude") << "latitude" << inf << geo::Location();
    // No stored location could hold these: they would read back as 0.
    QTest::newRow("a longitude out of range") << "longitude" << 200.0 << geo::Location();
    QTest::newRow("a latitude out of range") << "latitude" << -90.5 << geo::Location();
}

void TestObject::customPlace()
{
    QFETCH(QString, call);
    QFETCH(double, value);
    QFETCH(geo::Location, expected);
    const bool changes = !expected.name().isEmpty();
    store(Berlin);
    geo::Object geo;
    QSignalSpy changed(&geo, &geo::Object::locationChanged);
    QSignalSpy nameChanged(&geo, &geo::Object::storedNameChanged);
    if (call == QLatin1String("longitude")) {
        geo.setLongitude(value);
    } else if (call == QLatin1String("latitude")) {
        geo.setLatitude(value);
    } else {
        geo.clearLocation();
    }
    if (!changes) {
        expected = Berlin;
    }
    QCOMPARE(geo.location(), expected);
    QCOMPARE(changed.count(), changes ? 1 : 0);
    QCOMPARE(nameChanged.count(), changes ? 1 : 0);
    QCOMPARE(geo.storedName(), expected.name());
    QCOMPARE(geo.storedRegion(), expected.region());
    QCOMPARE(geo.storedLongitude(), expected.longitude());
    QCOMPARE(geo.storedLatitude(), expected.latitude());
}

void TestObject::storedGettersReadTheSettings()
{
    geo::Object geo;
    store("Somewhere", "Region", "Land", 1.5, 2.5);
    QCOMPARE(geo.storedName(), QStringLiteral("Somewhere"));
    QCOMPARE(geo.storedRegion(), QStringLiteral("Region"));
    QCOMPARE(geo.storedCountry(), QStringLiteral("Land"));
    QCOMPARE(geo.storedLongitude(), 1.5);
    QCOMPARE(geo.storedLatitude(), 2.5);
    QCOMPARE(geo.location(), geo::Location()); // read at the start only
}

void TestObject::searchDelivery()
{
    store(Berlin);
    geo::Object geo;
    Receiver receiver(geo);
    geo.search(QStringLiteral("BER"));
    QTRY_COMPARE(receiver.lists.size(), size_t(1));
    const geo::LocationList& list = *receiver.lists.front();
    QVERIFY(receiver.onGuiThread);
    QCOMPARE(list.thread(), QThread::currentThread());
    QCOMPARE(list.parent(), nullptr);
    QCOMPARE(QQmlEngine::objectOwnership(const_cast<geo::LocationList*>(&list)),
             QQmlEngine::JavaScriptOwnership);
    // The current city first and once; the other Berlin of the same country never shows.
    QCOMPARE(names(list), (QStringList{"Berlin", "Berlin", "Bernau"}));
    QCOMPARE(list.at(0), Berlin);
    QCOMPARE(list.at(1).country(), QStringLiteral("United States"));
}

void TestObject::typedLetterByLetter_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("b to berl") << QStringList{"b", "be", "ber", "berl"};
    QTest::newRow("h to ham, then cleared") << QStringList{"h", "ha", "ham", ""};
    QTest::newRow("back and forth") << QStringList{"ham", "zzz", "twin", "ber", "twin"};
}

// One search per keystroke: searches still waiting give way to newer ones, but every list
// that arrives answers its own text, in the order typed, and the last answers the last text.
void TestObject::typedLetterByLetter()
{
    QFETCH(QStringList, typed);
    Global()->setResourcePath(m_large);
    geo::Object geo;
    QVector<QStringList> alone;
    for (const QString& text : typed) {
        alone << names(geo::LocationList(geo.database().search(text.toLower(), geo.location())));
    }
    Receiver receiver(geo);
    for (int round = 0; round < 5; ++round) {
        receiver.lists.clear();
        for (const QString& text : typed) {
            geo.search(text);
        }
        QVERIFY(QTest::qWaitFor([&] {
            return !receiver.lists.empty() && names(*receiver.lists.back()) == alone.last();
        }, 20000));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
        QCOMPARE(names(*receiver.lists.back()), alone.last());
        int next = 0;
        for (const auto& list : receiver.lists) {
            while (next < alone.size() && names(*list) != alone.at(next)) {
                ++next;
            }
            QVERIFY2(next < alone.size(), "a list out of the order typed");
            ++next;
        }
    }
    Global()->setResourcePath(m_small);
}

// The mouse over the map: a burst of points ends with the answer for the last one, and a
// full ephemeris asked for meanwhile is not starved by the searches.
void TestObject::coordinateBurst()
{
    Global()->setResourcePath(m_large);
    geo::Object geo;
    Receiver receiver(geo);
    astro::init();
    astro::Calculation calculation;
    std::unique_ptr<astro::Ephemeris> record;
    connect(&calculation, &astro::Calculation::ephemerisCalculated, this,
            [&record](astro::Ephemeris* e) { record.reset(e); });
    constexpr int Points = 200;
    const auto point = [](int i) { return QPointF(-170.0 + i * 1.7, -80.0 + i * 0.8); };
    for (int i = 0; i < Points; ++i) {
        geo.searchCoords(point(i).x(), point(i).y());
        if (i == Points / 4) {
            calculation.fullEphemeris(QDateTime(QDate(2026, 12, 12), QTime(21, 0)));
        }
    }
    const geo::Location last = geo.database().nearest(point(Points - 1).x(), point(Points - 1).y());
    QVERIFY(QTest::qWaitFor([&] { return record != nullptr; }, 20000));
    QCOMPARE(record->time(), QDateTime(QDate(2026, 12, 12), QTime(21, 0)));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
    QVERIFY(!receiver.nearest.isEmpty() && receiver.nearest.size() <= Points);
    QCOMPARE(receiver.nearest.last(), last);
    QVERIFY(receiver.onGuiThread);
    Global()->setResourcePath(m_small);
}

void TestObject::searchTakesTheLocationOfItsStart()
{
    store(Berlin);
    geo::Object geo;
    Receiver receiver(geo);
    geo.search(QStringLiteral("ham"));
    geo.setLongitude(5.0); // while the first search may still be queued
    geo.search(QStringLiteral("ham"));
    QTRY_COMPARE(receiver.lists.size(), size_t(2));
    QCOMPARE(receiver.lists.at(0)->at(0), Berlin);
    QCOMPARE(receiver.lists.at(1)->at(0), geo::Location(5.0, 52.5, "Custom city"));
}

void TestObject::setLocationIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected"); // the location's name afterwards
    // The list: Custom city (the current place itself), Berlin, Berlin, Bernau.
    QTest::newRow("-1") << -1 << "Custom city";
    QTest::newRow("the list's length") << 4 << "Custom city";
    QTest::newRow("the current place itself") << 0 << "Custom city";
    QTest::newRow("a city of the list") << 3 << "Bernau";
}

void TestObject::setLocationIndex()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    store("Custom city", "", "", 3.0, 4.0);
    geo::Object geo;
    Receiver receiver(geo);
    geo.search(QStringLiteral("ber"));
    QTRY_COMPARE(receiver.lists.size(), size_t(1));
    QCOMPARE(receiver.lists.front()->length(), 4);

    QSignalSpy changed(&geo, &geo::Object::locationChanged);
    geo.setLocationIndex(index);
    QCOMPARE(geo.location().name(), expected);
    QCOMPARE(changed.count(), expected == QLatin1String("Custom city") ? 0 : 1);
    if (changed.count() == 1) {
        QCOMPARE(geo.location(), receiver.lists.front()->at(index));
    }
}

void TestObject::searchCoords()
{
    geo::Object geo;
    Receiver receiver(geo);
    geo.searchCoords(13.5, 52.5);
    geo.searchCoords(-170.0, -80.0);
    QTRY_COMPARE(receiver.nearest.size(), 2);
    QVERIFY(receiver.onGuiThread);
    QCOMPARE(receiver.nearest.at(0), Berlin);
    QCOMPARE(receiver.nearest.at(1), geo::Location::none());
    QVERIFY(receiver.lists.empty());
}

void TestObject::qmlModule()
{
    store(Berlin);
    geo::Object::registerTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick 2.15\n"
        "import Geo 1.0\n"
        "Item {\n"
        "    property LocationList empty: LocationList {}\n"
        "    property int emptyLength: empty.length\n"
        "    property real observerX: Geo.location.vector.x\n"
        "    property string current: Geo.location.name\n"
        "    property int found: -1\n"
        "    property string second: ''\n"
        "    property string outside: 'unset'\n"
        "    property string changedTo: ''\n"
        "    Connections {\n"
        "        target: Geo\n"
        "        function onSearchCompleted(locationList) {\n"
        "            found = locationList.length\n"
        "            second = locationList.at(1).name + '/' + locationList.at(1).country\n"
        "            outside = locationList.at(locationList.length).name\n"
        "            Geo.location = locationList.at(2)\n"
        "        }\n"
        "        function onLocationChanged(location) { changedTo = location.name }\n"
        "    }\n"
        "    Component.onCompleted: Geo.search('ber')\n"
        "}\n",
        QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QCOMPARE(root->property("emptyLength").toInt(), 0);
    QCOMPARE(root->property("current").toString(), QStringLiteral("Berlin"));
    QCOMPARE(root->property("observerX").toFloat(), 13.4f);
    QTRY_COMPARE(root->property("found").toInt(), 3);
    QCOMPARE(root->property("second").toString(), QStringLiteral("Berlin/United States"));
    QCOMPARE(root->property("outside").toString(), QString());
    QCOMPARE(root->property("changedTo").toString(), QStringLiteral("Bernau"));
    QCOMPARE(root->property("current").toString(), QStringLiteral("Bernau"));
}

void TestObject::destroyedWhileSearching()
{
    Global()->setResourcePath(m_large);
    const Watchdog watchdog("destroying the object while it searches");
    for (int round = 0; round < 5; ++round) {
        auto geo = std::make_unique<geo::Object>();
        // Counted where they are emitted: nothing may come once the object is gone.
        std::atomic<int> delivered{0};
        connect(geo.get(), &geo::Object::searchCompleted, geo.get(),
                [&delivered](geo::LocationList* list) {
                    ++delivered;
                    delete list;
                },
                Qt::DirectConnection);
        connect(geo.get(), &geo::Object::searchCoordsCompleted, geo.get(),
                [&delivered] { ++delivered; }, Qt::DirectConnection);
        for (int i = 0; i < 20; ++i) {
            geo->search(QStringLiteral("no such place"));
            geo->searchCoords(i, i);
        }
        QTest::qWait(round); // let some start
        geo.reset();         // waits for the running ones; the waiting ones do nothing
        const int atDestruction = delivered.load();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(delivered.load(), atDestruction);
    }
    Global()->setResourcePath(m_small);
}

void TestObject::nothingAfterQuit()
{
    Global()->setResourcePath(m_large);
    geo::Object geo;
    int delivered = 0;
    connect(&geo, &geo::Object::searchCompleted, this, [&delivered](geo::LocationList* list) {
        ++delivered;
        delete list;
    });
    connect(&geo, &geo::Object::searchCoordsCompleted, this, [&delivered] { ++delivered; });
    constexpr int Queued = 200;
    for (int i = 0; i < Queued; ++i) {
        geo.search(QStringLiteral("no such place"));
    }
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    const int beforeQuit = delivered;
    QVERIFY2(beforeQuit < Queued, "the searches still queued at quit were dropped");

    geo.search(QString());
    geo.searchCoords(0, 0);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    QCOMPARE(delivered, beforeQuit);
    Global()->setResourcePath(m_small);
}

QTEST_MAIN(TestObject)
#include "tst_object.moc"
