// SPDX-License-Identifier: AGPL-3.0-or-later
// The test probe's answers over a small scene: what walks rely on to find items and read values.
#include "ui/testprobe.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// A value type with properties but no QObject. The probe must read its properties by name when it
// meets one inside a property.
class Point
{
    Q_GADGET
    Q_PROPERTY(double lon MEMBER lon)
    Q_PROPERTY(QString name MEMBER name)
public:
    double lon = 13.5;
    QString name = QStringLiteral("Berlin");
};

} // namespace

// Lets Point sit in a QVariant, as the MEMBER property of Controller needs.
Q_DECLARE_METATYPE(Point)

namespace {

// A QObject reached through a pointer property and through a list entry. Both must come out as
// nested JSON objects of its properties.
class Record : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime time MEMBER time CONSTANT)
    Q_PROPERTY(int day MEMBER day CONSTANT)
public:
    using QObject::QObject;
    QDateTime time;
    int day = 0;
};

// Mixes a QObject pointer, a gadget, a list of mixed types and a NaN double in one object, so one
// object answer covers each case.
class Controller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Record* record MEMBER record CONSTANT)
    Q_PROPERTY(Point place MEMBER place CONSTANT)
    Q_PROPERTY(QVariantList days MEMBER days CONSTANT)
    Q_PROPERTY(double nothing MEMBER nothing CONSTANT)
public:
    using QObject::QObject;
    Record* record = nullptr;
    Point place;
    QVariantList days;
    // NaN has no JSON form. The answer is expected to carry null for it.
    double nothing = qQNaN();
};

class Days : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // A flat list: any valid parent has no children. The top level always has 3 rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Row 0 gives 1 under the "day" role, so row 2 gives 3. Every other role yields an invalid
        // QVariant.
        return role == Qt::UserRole ? QVariant(index.row() + 1) : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "day"}}; }
};

// Two items are named "button": one in the hidden pageA, one in pageB. pageB sits at (50,20) with
// opacity 0.5, and its button is at (4,6) with size 20×10. The field is disabled, and "plain" is a
// QtObject rather than an item.
const char* const scene = R"(
import QtQuick 2.6
Item {
    width: 200; height: 100
    Item {
        objectName: "pageA"; visible: false
        Rectangle { objectName: "button"; width: 10; height: 10 }
    }
    Item {
        objectName: "pageB"; x: 50; y: 20; opacity: 0.5
        Rectangle {
            objectName: "button"; x: 4; y: 6; width: 20; height: 10
            property string label: "B"
            Text { objectName: "caption"; text: "Go" }
        }
    }
    TextInput { objectName: "field"; y: 50; width: 50; height: 20; text: "typed"; enabled: false }
    QtObject { objectName: "plain"; property int answer: 42 }
}
)";

} // namespace

class TestProbeTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void itemsByPath_data();
    void itemsByPath();
    void geometryInPointsAndPixels();
    void objectValues();
    void socketRoundTrip();
    void offWithoutEnvironment();

private:
    // Calls answer directly, without the socket, so each request is answered at once on this
    // thread.
    QJsonObject ask(const QJsonObject& request) { return m_probe->answer(request); }

    QQuickView* m_view = nullptr;
    ui::TestProbe* m_probe = nullptr;
    // Shared by every test. Each init opens a new probe on the same socket path after cleanup has
    // deleted the previous one.
    QTemporaryDir m_dir;
};

void TestProbeTest::init()
{
    m_view = new QQuickView();
    // A dynamic property of 2.0 that the probe reports as ppp. Point values below are pixel values
    // divided by it.
    m_view->setProperty("ppp", 2.0);
    QQmlComponent component(m_view->engine());
    component.setData(scene, QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    // setParentItem puts the scene into the view's visual tree. setParent makes the content item
    // own it, so deleting the view frees it.
    root->setParentItem(m_view->contentItem());
    root->setParent(m_view->contentItem());
    m_view->resize(200, 100);
    m_view->show();
    m_probe = new ui::TestProbe(m_view, m_dir.filePath(QStringLiteral("probe")));
    // The socket must be open before any test runs, including socketRoundTrip.
    QVERIFY(m_probe->listening());
}

void TestProbeTest::cleanup()
{
    delete m_view; // owns the probe
    // Pointers reset so nothing refers to the deleted view between tests.
    m_view = nullptr;
    m_probe = nullptr;
}

void TestProbeTest::itemsByPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("matches");

    // Of two items with one name, the shown one; a path picks a hidden one on purpose.
    QTest::newRow("shown of two") << "button" << true << "pageB" << true << 2;
    // A path with a parent step picks the button inside pageA, even though that page is hidden.
    // Only one item matches this path.
    QTest::newRow("hidden by path") << "pageA/button" << true << "pageA" << false << 1;
    QTest::newRow("two steps") << "pageB/button/caption" << true << "button" << true << 1;
    QTest::newRow("absent") << "nowhere" << false << "" << false << 0;
    // caption exists only under pageB, so looking it up below pageA fails.
    QTest::newRow("absent under") << "pageA/caption" << false << "" << false << 0;
}

void TestProbeTest::itemsByPath()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, parentName);
    QFETCH(bool, visible);
    QFETCH(int, matches);

    const QJsonObject reply = ask({{"op", "item"}, {"name", path}});
    // Not finding an item is a normal answer with ok true, not an error.
    QVERIFY(reply.value("ok").toBool());
    QCOMPARE(reply.value("found").toBool(), found);
    if (!found) {
        return;
    }
    QCOMPARE(reply.value("visible").toBool(), visible);
    QCOMPARE(reply.value("matches").toInt(), matches);
    // section with -1 takes the last path step. For "pageB/button/caption" it is "caption", so the
    // reply path must end in "button/caption".
    QVERIFY(reply.value("path").toString().endsWith(parentName + "/" + path.section('/', -1)));
}

void TestProbeTest::geometryInPointsAndPixels()
{
    const QJsonObject button =
        ask({{"op", "item"}, {"name", "button"}, {"props", QJsonArray{"label", "missing"}}});
    const QJsonObject px = button.value("px").toObject();
    // 54 = pageB's x 50 + the button's x 4.
    QCOMPARE(px.value("x").toDouble(), 54.0);
    // 26 = pageB's y 20 + the button's y 6.
    QCOMPARE(px.value("y").toDouble(), 26.0);
    QCOMPARE(px.value("width").toDouble(), 20.0);
    const QJsonObject points = button.value("rect").toObject();
    // Points are pixels divided by ppp 2.0, so 54 px gives 27.
    QCOMPARE(points.value("x").toDouble(), 27.0);
    // The 10 px height gives 5 points.
    QCOMPARE(points.value("height").toDouble(), 5.0);
    const QJsonObject screen = button.value("screen").toObject();
    // The screen position is the pixel position mapped to global coordinates through the view.
    QCOMPARE(screen.value("x").toDouble(), m_view->mapToGlobal(QPoint(54, 0)).x());
    // The page's opacity reaches the button.
    QCOMPARE(button.value("opacity").toDouble(), 0.5);
    QCOMPARE(button.value("props").toObject().value("label").toString(), QString("B"));
    // An unknown property is present as JSON null. A key left out would be undefined and fail
    // isNull.
    QVERIFY(button.value("props").toObject().value("missing").isNull());

    const QJsonObject field = ask({{"op", "item"}, {"name", "field"}});
    QCOMPARE(field.value("text").toString(), QString("typed"));
    QCOMPARE(field.value("enabled").toBool(), false);

    const QJsonObject window = ask({{"op", "window"}});
    QCOMPARE(window.value("ppp").toDouble(), 2.0);
    // 200 px wide divided by ppp 2.0.
    QCOMPARE(window.value("widthPoints").toDouble(), 100.0);
    // An unknown op gets a reply with ok false instead of being ignored.
    QCOMPARE(ask({{"op", "bogus"}}).value("ok").toBool(), false);
}

void TestProbeTest::objectValues()
{
    // Registered before the probe reads place through a QVariant.
    qRegisterMetaType<Point>();
    Controller controller;
    auto* record = new Record(&controller);
    // The offset the value carries, not the machine's zone.
    record->time = QDateTime(QDate(2026, 3, 29), QTime(3, 30), QTimeZone(7200));
    record->day = 12;
    controller.record = record;
    // An int, a string and a QObject in one list. Each must keep its own JSON form.
    controller.days = {1, QStringLiteral("two"), QVariant::fromValue<QObject*>(record)};
    Days days;
    m_probe->registerObject("controller", &controller);
    m_probe->registerObject("days", &days);

    const QJsonObject value = ask({{"op", "object"}, {"name", "controller"}}).value("value").toObject();
    const QJsonObject nested = value.value("record").toObject();
    // ISO form with milliseconds and the +02:00 offset that QTimeZone(7200) seconds gives.
    QCOMPARE(nested.value("time").toString(), QString("2026-03-29T03:30:00.000+02:00"));
    QCOMPARE(nested.value("day").toInt(), 12);
    QCOMPARE(value.value("place").toObject().value("name").toString(), QString("Berlin"));
    QCOMPARE(value.value("days").toArray().at(1).toString(), QString("two"));
    // A QObject inside a list comes out as an object of its properties, so day reads 12.
    QCOMPARE(value.value("days").toArray().at(2).toObject().value("day").toInt(), 12);
    QVERIFY(value.value("nothing").isNull());

    // A model is answered with a "rows" array of objects keyed by role name.
    const QJsonArray rows = ask({{"op", "object"}, {"name", "days"}}).value("value")["rows"].toArray();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).toObject().value("day").toInt(), 3);

    // Not registered: found by objectName in the scene.
    const QJsonObject plain = ask({{"op", "object"}, {"name", "plain"}});
    QCOMPARE(plain.value("value").toObject().value("answer").toInt(), 42);
    // A name that is neither registered nor an objectName in the scene gives found false.
    QCOMPARE(ask({{"op", "object"}, {"name", "absent"}}).value("found").toBool(), false);
}

void TestProbeTest::socketRoundTrip()
{
    QLocalSocket socket;
    socket.connectToServer(m_dir.filePath(QStringLiteral("probe")));
    QVERIFY(socket.waitForConnected(5000));
    // Two requests in one write, and a broken line: one answer each, in order.
    socket.write(R"({"op":"item","name":"field","id":1})" "\n" "{oops\n" R"({"op":"window","id":3})" "\n");
    QList<QJsonObject> replies;
    // The lambda runs again on every poll. Each time it drains all complete lines into replies,
    // which build up until three have arrived or 5 s pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (socket.canReadLine()) {
                replies.append(QJsonDocument::fromJson(socket.readLine()).object());
            }
            return replies.size() == 3;
        }(),
        5000);
    QCOMPARE(replies.at(0).value("id").toInt(), 1);
    QCOMPARE(replies.at(0).value("text").toString(), QString("typed"));
    // The malformed line carries no id to echo, so only ok false is checked for it.
    QCOMPARE(replies.at(1).value("ok").toBool(), false);
    QCOMPARE(replies.at(2).value("id").toInt(), 3);
}

void TestProbeTest::offWithoutEnvironment()
{
    // With the variable unset, fromEnvironment returns nullptr and no probe is created.
    qunsetenv("QUILLARET_TEST_PROBE");
    QCOMPARE(ui::TestProbe::fromEnvironment(m_view), nullptr);
}

QTEST_MAIN(TestProbeTest)
#include "tst_testprobe.moc"
