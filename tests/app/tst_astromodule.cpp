// SPDX-License-Identifier: AGPL-3.0-or-later
// The Astro module as the interface sees it: every type and the singleton resolve, and the
// records that reach QML through queued signals can be read there.
#include "app/astro.h"
#include "astro/primitives.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

// Builds QML components in its own engine, each from inline text, and reads their properties back
// from C++.
class AstroModuleTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typesResolve();
    void timeConversionsRoundTrip();
    void calendarCellsReachQml();
    void searchResultsReachQml();

private:
    std::unique_ptr<QObject> create(const QByteArray& qml);
    QQmlEngine m_engine;
};

void AstroModuleTest::initTestCase()
{
    // The Astro types must be registered before any component imports Astro; this runs once for
    // all tests.
    astro::init();
    Astro::registerTypes();
}

std::unique_ptr<QObject> AstroModuleTest::create(const QByteArray& qml)
{
    // An empty URL works here because the imports resolve through the registered module.
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    // Returns null after logging the component's errors, so a test's QVERIFY(object) failure comes
    // with the reason in the log.
    if (!object) {
        qWarning().noquote() << component.errorString();
    }
    return object;
}

void AstroModuleTest::typesResolve()
{
    const auto object = create(R"(
        import QtQuick 2.6
        import Astro 1.0
        Item {
            property var entry: Ephemeris {}
            property Calculation calculation: Calculation { body: "moon" }
            property CalendarModel calendar: CalendarModel { calculation: calculation }
            property SearchModel search: SearchModel { calculation: calculation }
            property int sign: entry.zodiac
            property bool voc: entry.isVoC
            property real jd: Astro.julianDay(new Date(Date.UTC(2000, 0, 1, 12, 0, 0)))
        }
    )");
    QVERIFY(object);
    // An empty record (before the first result, or past the computed years) has no sign.
    QCOMPARE(object->property("sign").toInt(), -1);
    QCOMPARE(object->property("voc").toBool(), false);
    // Noon UTC on 1 January 2000 is Julian day 2451545.0; the tolerance is one second expressed in
    // days.
    QVERIFY(qAbs(object->property("jd").toDouble() - 2451545.0) < 1.0 / 86400);
}

void AstroModuleTest::timeConversionsRoundTrip()
{
    const auto object = create(R"(
        import QtQuick 2.6
        import Astro 1.0
        Item {
            property date local: new Date(2026, 6, 1, 12, 34)
            property date back: Astro.localTime(Astro.julianDay(local))
        }
    )");
    QVERIFY(object);
    // JavaScript months start at 0, so this is 1 July 2026, local time; the round trip through the
    // Julian day must give back exactly the same local time.
    QCOMPARE(object->property("back").toDateTime(), object->property("local").toDateTime());
}

void AstroModuleTest::calendarCellsReachQml()
{
    const auto object = create(R"(
        import QtQuick 2.6
        import Astro 1.0
        Item {
            property int cells: 0
            property int lastDay: 0
            property int version: 0
            property string firstTime
            Calculation { id: calculation; body: "moon" }
            CalendarModel {
                calculation: calculation
                onEntryChanged: {
                    cells += 1
                    lastDay = entry.first.lunarDay
                    version = entry.version
                    if (index === 0)
                        firstTime = Qt.formatDateTime(entry.first.time, "yyyy-MM-dd hh:mm")
                }
                Component.onCompleted: activeMonth = new Date(2017, 4, 17)
            }
        }
    )");
    QVERIFY(object);
    // 42 cells is six rows of seven days. The cells arrive through queued signals, so the test
    // waits up to 30 seconds for all of them.
    QVERIFY(QTest::qWaitFor([&] { return object->property("cells").toInt() >= 42; }, 30000));
    // Month 4 in JavaScript is May; the grid's first cell is midnight on 24 April 2017, before the
    // month's first day.
    QCOMPARE(object->property("firstTime").toString(), QStringLiteral("2017-04-24 00:00"));
    QVERIFY(object->property("lastDay").toInt() >= 1 && object->property("lastDay").toInt() <= 30);
    QCOMPARE(object->property("version").toInt(), 1);
}

void AstroModuleTest::searchResultsReachQml()
{
    // days collects the lunar day of each search result that is not a timeout.
    const auto object = create(R"(
        import QtQuick 2.6
        import Astro 1.0
        Item {
            property var days: []
            Calculation { id: calculation; body: "moon" }
            SearchModel {
                calculation: calculation
                onSearchResult: if (!timeout) days = days.concat([entry.lunarDay])
                Component.onCompleted: search(new Date(2026, 11, 12), 1, -1, 2)
            }
        }
    )");
    QVERIFY(object);
    // Every result must fall on lunar day 1.
    QVERIFY(QTest::qWaitFor([&] { return object->property("days").toList().size() >= 2; }, 30000));
    for (const QVariant& day : object->property("days").toList()) {
        QCOMPARE(day.toInt(), 1);
    }
    // The records belong to QML's collector now; collecting must not crash.
    m_engine.collectGarbage();
    // Runs any deferred deletions the collection queued, so a crash would show up inside this
    // test.
    QCoreApplication::processEvents();
}

QTEST_MAIN(AstroModuleTest)
#include "tst_astromodule.moc"
