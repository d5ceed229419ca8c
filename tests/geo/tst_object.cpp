// SPDX-License-Identifier: AGPL-3.0-or-later
// The Geo object: the database read on the pool, both searches through the pool and back, the
// QML module with the location store, and its lifetime while it reads and searches.
#include "geo/object.h"
#include "global/object.h"
#include "tests/geo/storedlocation.h"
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

// This is the same data as the store's test plus Bernau, a sixth row without a region field that
// also matches "ber".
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
    // The geo/ subfolder is created first, since the object reads from resources + "geo/".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        // qFatal stops the whole run, because initTestCase cannot go on without its files.
        qFatal("cannot write %s", qPrintable(path));
    }
}

// A location store and the object over it, on a folder of ours.
struct Geo
{
    // store is declared before object, so it is built first and outlives the object that is given
    // it; reordering the members would hand the object a store not yet constructed.
    explicit Geo(const QString& resources)
        : store(Global()->settings()), object(store, resources + QStringLiteral("geo/"))
    {
    }
    geo::LocationStore store;
    geo::Object object;
};

// Collects what arrives on the GUI thread, as QML would receive it.
struct Receiver : QObject
{
    explicit Receiver(geo::Object& geo)
    {
        // The receiver is the context object, so emissions from a pool thread arrive queued on the
        // receiver's thread. A single call on any other thread clears onGuiThread for good.
        connect(&geo, &geo::Object::searchCompleted, this, [this](geo::LocationList* list) {
            onGuiThread = onGuiThread && QThread::currentThread() == thread();
            // Each delivered list has no parent, so the receiver takes ownership of it.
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
    void readOnThePool();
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
    // It must run last: once the application has quit, it cannot quit a second time.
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
    // 40000 extra rows, with latitude i % 90 and longitude i % 180, make reading and searching
    // slow enough to overlap.
    for (int i = 0; i < 40000; ++i) {
        cities += QStringLiteral("DE,Place %1,16,%2,%3\n").arg(i).arg(i % 90).arg(i % 180).toUtf8();
    }
    writeFile(m_large + QStringLiteral("geo/countries.txt"), Countries);
    writeFile(m_large + QStringLiteral("geo/regions.txt"), Regions);
    writeFile(m_large + QStringLiteral("geo/cities.txt"), cities);
}

// Nothing is read at the start; the first search asks for the database, is answered once it
// is read, and the stored city then has the database's coordinates.
void TestObject::readOnThePool()
{
    store("Berlin", "State of Berlin", "Germany", 1.0, 2.0);
    Geo geo(m_small);
    // Constructing the object reads nothing: the object is not ready, the database is empty, and
    // the location is the stored one.
    QVERIFY(!geo.object.ready());
    QCOMPARE(geo.object.database().size(), 0);
    QCOMPARE(geo.object.location().longitude(), 1.0); // as stored, until the database says
    QSignalSpy ready(&geo.object, &geo::Object::readyChanged);
    QSignalSpy moved(&geo.object, &geo::Object::locationChanged);
    Receiver receiver(geo.object);
    geo.object.search(QStringLiteral("ham"));
    geo.object.searchCoords(10.0, 53.5);
    // The searches have already asked for the database, so this call does not start a second read;
    // readyChanged fires once.
    geo.object.load(); // already asked: read once
    QTRY_COMPARE(receiver.lists.size(), size_t(1));
    QTRY_COMPARE(receiver.nearest.size(), 1);
    QCOMPARE(ready.count(), 1);
    QVERIFY(geo.object.ready());
    QCOMPARE(geo.object.database().size(), 6);
    // The current city comes first even though "ham" does not match it; Hamburg follows.
    QCOMPARE(names(*receiver.lists.front()), (QStringList{"Berlin", "Hamburg"}));
    // (10, 53.5) is nearest to Hamburg at (10, 53.55).
    QCOMPARE(receiver.nearest.first(), Hamburg);
    // Once the database is read, the location is corrected from (1, 2) to Berlin's coordinates,
    // with one signal, in both the object and the store.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(geo.object.location(), Berlin);
    QCOMPARE(geo.store.location(), Berlin);
}

void TestObject::searchDelivery()
{
    store(Berlin);
    Geo geo(m_small);
    Receiver receiver(geo.object);
    // The search ignores case. The result is the current Berlin first, then the Illinois Berlin,
    // then Bernau; the German Berlin is not listed a second time.
    geo.object.search(QStringLiteral("BER"));
    QTRY_COMPARE(receiver.lists.size(), size_t(1));
    const geo::LocationList& list = *receiver.lists.front();
    QVERIFY(receiver.onGuiThread);
    // The list is moved to the GUI thread without a parent and is owned by JavaScript, so QML's
    // collector may free it.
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
    Geo geo(m_large);
    // The database is read before anything else, so the expected answers can be computed directly.
    geo.object.loadNow();
    QVector<QStringList> alone;
    for (const QString& text : typed) {
        // The expected answer for each text is computed synchronously, from the same location the
        // object will use.
        alone << names(geo::LocationList(geo.object.database().search(text, geo.object.location())));
    }
    Receiver receiver(geo.object);
    // Five rounds give the pool different timings for the same keystrokes.
    for (int round = 0; round < 5; ++round) {
        receiver.lists.clear();
        for (const QString& text : typed) {
            geo.object.search(text);
        }
        QVERIFY(QTest::qWaitFor([&] {
            return !receiver.lists.empty() && names(*receiver.lists.back()) == alone.last();
        }, 20000));
        // After the last answer has arrived, the pool is drained and queued deliveries are
        // processed, so a late stale list would show up as the last one.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
        QCOMPARE(names(*receiver.lists.back()), alone.last());
        // Each delivered list must match a text typed later than the previous match. Example:
        // typed ham, zzz, twin, ber, twin; delivered [ham, twin] passes, delivered [ber, ham]
        // fails.
        int next = 0;
        for (const auto& list : receiver.lists) {
            while (next < alone.size() && names(*list) != alone.at(next)) {
                ++next;
            }
            QVERIFY2(next < alone.size(), "a list out of the order typed");
            ++next;
        }
    }
}

// The mouse over the map: a burst of points ends with the answer for the last one, and a
// full ephemeris asked for meanwhile is not starved by the searches.
void TestObject::coordinateBurst()
{
    Geo geo(m_large);
    geo.object.loadNow();
    Receiver receiver(geo.object);
    astro::init();
    astro::Calculation calculation;
    std::unique_ptr<astro::Ephemeris> record;
    connect(&calculation, &astro::Calculation::ephemerisCalculated, this,
            [&record](astro::Ephemeris* e) { record.reset(e); });
    constexpr int Points = 200;
    // The points run from (-170, -80) to (168.3, 79.2), in steps of 1.7 and 0.8.
    const auto point = [](int i) { return QPointF(-170.0 + i * 1.7, -80.0 + i * 0.8); };
    for (int i = 0; i < Points; ++i) {
        geo.object.searchCoords(point(i).x(), point(i).y());
        // The ephemeris is requested after the 51st point, while many searches are still pending.
        if (i == Points / 4) {
            calculation.fullEphemeris(QDateTime(QDate(2026, 12, 12), QTime(21, 0)));
        }
    }
    // The expected final answer is computed synchronously for the 200th point.
    const geo::Location last =
        geo.object.database().nearest(point(Points - 1).x(), point(Points - 1).y());
    // The ephemeris must arrive within 20 seconds even though the coordinate searches compete for
    // the pool.
    QVERIFY(QTest::qWaitFor([&] { return record != nullptr; }, 20000));
    QCOMPARE(record->time(), QDateTime(QDate(2026, 12, 12), QTime(21, 0)));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
    // There is at most one answer per point; superseded points may never be answered.
    QVERIFY(!receiver.nearest.isEmpty() && receiver.nearest.size() <= Points);
    QCOMPARE(receiver.nearest.last(), last);
    QVERIFY(receiver.onGuiThread);
}

void TestObject::searchTakesTheLocationOfItsStart()
{
    store(Berlin);
    Geo geo(m_small);
    geo.object.loadNow();
    Receiver receiver(geo.object);
    geo.object.search(QStringLiteral("ham"));
    // setLongitude keeps the latitude, so the place becomes "Custom city" at (5, 52.5). The first
    // search must still list Berlin as its current place.
    geo.object.setLongitude(5.0); // while the first search may still be queued
    geo.object.search(QStringLiteral("ham"));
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
    Geo geo(m_small);
    Receiver receiver(geo.object);
    // The database is not loaded beforehand; the search itself triggers the read.
    geo.object.search(QStringLiteral("ber"));
    QTRY_COMPARE(receiver.lists.size(), size_t(1));
    QCOMPARE(receiver.lists.front()->length(), 4);

    QSignalSpy changed(&geo.object, &geo::Object::locationChanged);
    QSignalSpy storeChanged(&geo.store, &geo::LocationStore::locationChanged);
    // Indices -1 and 4 are outside the list and are ignored. Index 0 is the current place, so
    // nothing changes. Only index 3 moves the location, to Bernau.
    geo.object.setLocationIndex(index);
    QCOMPARE(geo.object.location().name(), expected);
    QCOMPARE(changed.count(), expected == QLatin1String("Custom city") ? 0 : 1);
    // The store signals exactly as often as the object does.
    QCOMPARE(storeChanged.count(), changed.count());
    if (changed.count() == 1) {
        QCOMPARE(geo.store.location(), receiver.lists.front()->at(index));
    }
}

void TestObject::searchCoords()
{
    Geo geo(m_small);
    geo.object.loadNow();
    Receiver receiver(geo.object);
    geo.object.searchCoords(13.5, 52.5);
    // (-170, -80) is answered with none() rather than with the least distant city.
    geo.object.searchCoords(-170.0, -80.0);
    QTRY_COMPARE(receiver.nearest.size(), 2);
    QVERIFY(receiver.onGuiThread);
    QCOMPARE(receiver.nearest.at(0), Berlin);
    QCOMPARE(receiver.nearest.at(1), geo::Location::none());
    // Coordinate searches deliver only on searchCoordsCompleted and never produce a list.
    QVERIFY(receiver.lists.empty());
}

void TestObject::qmlModule()
{
    store(Berlin);
    Geo geo(m_small);
    // Types must be registered before the engine compiles the component, or "import Geo 1.0" and
    // the Geo and LocationStore names fail to resolve.
    geo::Object::registerTypes(&geo.object, &geo.store);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The QML creates an empty LocationList, reads values through Geo and LocationStore, and runs
    // a search for "ber" on completion. In the handler, at(length) gives the empty record, and
    // assigning at(2), which is Bernau, moves the location.
    component.setData(
        "import QtQuick 2.15\n"
        "import Geo 1.0\n"
        "Item {\n"
        "    property LocationList empty: LocationList {}\n"
        "    property int emptyLength: empty.length\n"
        "    property real observerX: Geo.location.vector.x\n"
        "    property string current: Geo.location.name\n"
        "    property string stored: LocationStore.location.name\n"
        "    property bool ready: Geo.ready\n"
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
    QCOMPARE(root->property("stored").toString(), QStringLiteral("Berlin"));
    QCOMPARE(root->property("observerX").toFloat(), 13.4f);
    // Three results: the current Berlin, the Illinois Berlin, and Bernau.
    QTRY_COMPARE(root->property("found").toInt(), 3);
    QVERIFY(root->property("ready").toBool());
    QCOMPARE(root->property("second").toString(), QStringLiteral("Berlin/United States"));
    QCOMPARE(root->property("outside").toString(), QString());
    QCOMPARE(root->property("changedTo").toString(), QStringLiteral("Bernau"));
    // Assigning from QML goes through the object to the store, so both names read Bernau.
    QCOMPARE(root->property("current").toString(), QStringLiteral("Bernau"));
    QCOMPARE(root->property("stored").toString(), QStringLiteral("Bernau"));
    // The engine is handed the objects but does not own them.
    root.reset();
    QCOMPARE(QQmlEngine::objectOwnership(&geo.object), QQmlEngine::CppOwnership);
}

void TestObject::destroyedWhileSearching()
{
    const Watchdog watchdog("destroying the object while it reads and searches");
    geo::LocationStore locations(Global()->settings());
    for (int round = 0; round < 5; ++round) {
        // Each round builds a new object on the large folder, unread, so the first search also
        // starts the read.
        auto geo = std::make_unique<geo::Object>(locations, m_large + QStringLiteral("geo/"));
        // Counted where they are emitted: nothing may come once the object is gone.
        std::atomic<int> delivered{0};
        // With a direct connection, each emission is counted on the thread that emits it, even a
        // pool thread. The list is deleted right away, since no receiver keeps it.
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
        // Waiting 0 to 4 ms lets a different number of tasks start in each round.
        QTest::qWait(round); // let some start
        geo.reset();         // waits for the running ones; the waiting ones do nothing
        // Whatever was counted at destruction must be the final total: nothing is emitted once the
        // object is gone.
        const int atDestruction = delivered.load();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(delivered.load(), atDestruction);
    }
}

void TestObject::nothingAfterQuit()
{
    Geo locations(m_large);
    geo::Object& geo = locations.object;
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
    // quit is queued before exec, so exec returns almost at once while most of the 200 searches
    // are still waiting.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    const int beforeQuit = delivered;
    // Fewer than 200 answers arrive, so the searches still waiting at quit were dropped.
    QVERIFY2(beforeQuit < Queued, "the searches still queued at quit were dropped");

    // Requests made after quit produce nothing: the count stays unchanged.
    geo.search(QString());
    geo.searchCoords(0, 0);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    QCOMPARE(delivered, beforeQuit);
}

QTEST_MAIN(TestObject)
#include "tst_object.moc"
