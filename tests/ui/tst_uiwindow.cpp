// SPDX-License-Identifier: AGPL-3.0-or-later
// The window on a real X server: scale choice and fit check, geometry kept in units,
// window state, clicks beside a text field, and the OpenGL report.
#include "global/object.h"
#include "ui/ui.h"

#include <QApplication>
#include <QQuickItem>
#include <QScreen>
#include <QSettings>
#include <QtTest>

namespace {

// Tests seed this settings object before start() and read back what the window wrote into it.
QSettings* store()
{
    return Global()->settings();
}

// A missing key gives an invalid QVariant, so toInt() reads 0 and toRect() an empty rectangle.
QVariant stored(const QString& key)
{
    return store()->value(key);
}

// The pixels per point of 100, 125 and 150 %: "Arial" at 10, 12 and 15 pt is 13, 16, 20 px.
constexpr double pppOf[] = {1.0, 16.0 / 13.0, 20.0 / 13.0};

// The tests run on screens of 1024x768, 1280x800 and 1920x1080; the column of the
// expectation tables for this one, or -1.
int screenColumn()
{
    // Only these three exact sizes match; any other size gives -1, which makes initTestCase skip
    // every test.
    const QSize size = QGuiApplication::primaryScreen()->size();
    if (size == QSize(1024, 768)) {
        return 0;
    }
    if (size == QSize(1280, 800)) {
        return 1;
    }
    if (size == QSize(1920, 1080)) {
        return 2;
    }
    return -1;
}

// The largest index whose minimum window (1018x560 units) fits this screen.
int largestFitting()
{
    // Index i equals column i, because 1018 units at 100, 125 and 150 % need 1018, 1253 and 1566
    // px: 1024 px holds only the first and 1280 px the first two. Callers rely on initTestCase
    // having skipped other screens, so the column is 0 to 2.
    constexpr int largest[] = {0, 1, 2};
    return largest[screenColumn()];
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void scaleChoice_data();
    void scaleChoice();
    void scaleFromSettings_data();
    void scaleFromSettings();
    void sizeSurvivesRestarts();
    void storedInUnits();
    void fontSizeAtScale_data();
    void fontSizeAtScale();
    void pulledBackOntoScreen_data();
    void pulledBackOntoScreen();
    void windowState();
    void startInStoredState_data();
    void startInStoredState();
    void closeStoresGeometry();
    void clickBesideField_data();
    void clickBesideField();
    void openGLReport();

private:
    void start();
    void stop();

    UI* ui = nullptr;
};

void TestWindow::initTestCase()
{
    // QSKIP in initTestCase skips the whole test case, so no test function indexes the tables with
    // -1.
    if (screenColumn() < 0) {
        QSKIP("expectations are for 1024x768, 1280x800 and 1920x1080 screens");
    }
    // Registered once for the whole run; each test then builds its own window through start().
    UI::registerTypes();
}

void TestWindow::init()
{
    // Each test starts from empty settings, which is the first start that firstStart checks.
    store()->clear();
}

void TestWindow::cleanup()
{
    // QtTest calls cleanup even after a failed check, so a failed test's window is deleted here
    // and the next test builds a fresh one.
    stop();
    store()->clear();
}

void TestWindow::start()
{
    ui = UI::instance();
    ui->init();
    QVERIFY(QTest::qWaitForWindowExposed(ui));
}

void TestWindow::stop()
{
    // A stop() followed by start() is how the tests simulate a restart: the window is asked for
    // again and reads the settings anew.
    delete ui;
    ui = nullptr;
}

void TestWindow::firstStart()
{
    // With empty settings the window opens at 100 % with 1018x600 units at the origin, and it
    // writes that geometry and index at once, before any close.
    start();
    QCOMPARE(ui->title(), QStringLiteral("Tamvir Quillaret 3"));
    QCOMPARE(ui->scaleIndex(), 0);
    QCOMPARE(ui->ppp(), 1.0);
    QCOMPARE(ui->geometry(), QRect(0, 0, 1018, 600));
    QCOMPARE(ui->minimumSize(), QSize(1018, 560));
    QCOMPARE(stored(QStringLiteral("window/geometry")).toRect(), QRect(0, 0, 1018, 600));
    QCOMPARE(stored(QStringLiteral("window/scaleIndex")).toInt(), 0);
    QCOMPARE(ui->windowState(), Qt::WindowNoState);

    // The QML root receives scale, platform and resource path as properties; resources is a file
    // URL built from Global()->resourcePath().
    QObject* root = ui->rootObject();
    QVERIFY(root);
    QCOMPARE(root->property("ppp").toDouble(), 1.0);
    QCOMPARE(root->property("platformName").toString(), QStringLiteral("linux"));
    QCOMPARE(root->property("resources").toString(),
             QString(QStringLiteral("file://") + Global()->resourcePath()));
}

void TestWindow::scaleChoice_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<QVector<int>>("expected"); // on 1024x768, 1280x800, 1920x1080

    // Each row gives the requested index and the index expected per screen column: a request is
    // clamped to 0..2 and then lowered to the largest that fits, so 150 % on 1280x800 gives 1.
    QTest::newRow("100 %") << 0 << QVector<int>{0, 0, 0};
    QTest::newRow("125 %") << 1 << QVector<int>{0, 1, 1};
    QTest::newRow("150 %") << 2 << QVector<int>{0, 1, 2};
    QTest::newRow("above the range") << 7 << QVector<int>{0, 1, 2};
    QTest::newRow("below the range") << -4 << QVector<int>{0, 0, 0};
}

void TestWindow::scaleChoice()
{
    QFETCH(int, requested);
    QFETCH(QVector<int>, expected);
    const int index = expected.at(screenColumn());

    start();
    // Removed after start, which already stored index 0, so that any write by the setter can be
    // seen.
    store()->remove(QStringLiteral("window/scaleIndex"));
    QSignalSpy scaleSpy(ui, &UI::scaleChanged);
    QSignalSpy indexSpy(ui, &UI::scaleIndexChanged);
    QSignalSpy pppSpy(ui, &UI::pppChanged);

    // As the settings page does it.
    QVERIFY(ui->setProperty("scaleIndex", requested));

    QCOMPARE(ui->scaleIndex(), index);
    // qBound clamps the request to 0..2; only a request that clamps to the current index 0 writes
    // and emits nothing. A request of 1 on 1024x768 still emits scaleIndexChanged once, with the
    // fitted index 0, and stores 0.
    const bool noChange = qBound(0, requested, 2) == 0;
    if (noChange) {
        // The current index again: nothing emitted, nothing written.
        QCOMPARE(indexSpy.count(), 0);
        QVERIFY(!store()->contains(QStringLiteral("window/scaleIndex")));
    } else {
        QCOMPARE(indexSpy.count(), 1);
        QCOMPARE(indexSpy.first().first().toInt(), index);
        QCOMPARE(stored(QStringLiteral("window/scaleIndex")).toInt(), index);
    }
    // scaleChanged and pppChanged follow the resulting index, not the request: they fire only when
    // the fitted index leaves 0.
    QCOMPARE(scaleSpy.count(), index != 0 ? 1 : 0);
    QCOMPARE(pppSpy.count(), index != 0 ? 1 : 0);
    QCOMPARE(ui->ppp(), pppOf[index]);

    // The resize may land after the setter returns, hence QTRY. At 125 % the 1018x600 units become
    // 1252.9 by 738.5, rounded to 1253x738 px, while the minimum width truncates to 1252.
    QTRY_COMPARE(ui->width(), qRound(1018 * pppOf[index]));
    QTRY_COMPARE(ui->height(), qRound(600 * pppOf[index]));
    QCOMPARE(ui->minimumWidth(), static_cast<int>(1018 * pppOf[index]));
    // Whatever the scale, the stored geometry stays in units.
    QCOMPARE(stored(QStringLiteral("window/geometry")).toRect().size(), QSize(1018, 600));
}

void TestWindow::scaleFromSettings_data()
{
    // Same requests and expectations, but placed into the settings before the window starts.
    scaleChoice_data();
}

void TestWindow::scaleFromSettings()
{
    QFETCH(int, requested);
    QFETCH(QVector<int>, expected);
    const int index = expected.at(screenColumn());

    // The stored request is clamped and fitted at startup and the corrected index is written back,
    // so a stored 7 reads back as 0, 1 or 2.
    store()->setValue(QStringLiteral("window/scaleIndex"), requested);
    start();
    QCOMPARE(ui->scaleIndex(), index);
    QCOMPARE(stored(QStringLiteral("window/scaleIndex")).toInt(), index);
    QCOMPARE(ui->ppp(), pppOf[index]);
    QCOMPARE(ui->size(), QSize(qRound(1018 * pppOf[index]), qRound(600 * pppOf[index])));
}

void TestWindow::sizeSurvivesRestarts()
{
    // Index 2 is stored on every screen; each run must fit it down to the same index and keep
    // 1018x600 units, so repeated starts and closes away from 100 % never let rounding drift the
    // size.
    store()->setValue(QStringLiteral("window/geometry"), QRect(30, 40, 1018, 600));
    store()->setValue(QStringLiteral("window/scaleIndex"), 2);
    for (int run = 0; run < 3; ++run) {
        start();
        QCOMPARE(ui->scaleIndex(), largestFitting());
        const QRect units = stored(QStringLiteral("window/geometry")).toRect();
        QCOMPARE(units.size(), QSize(1018, 600));
        QCOMPARE(ui->size(), QSize(qRound(1018 * ui->ppp()), qRound(600 * ui->ppp())));
        // Closing writes the geometry again, and it must equal what start stored.
        ui->close();
        QCOMPARE(stored(QStringLiteral("window/geometry")).toRect(), units);
        stop();
    }
}

void TestWindow::storedInUnits()
{
    // This test needs 125 % on screen, which 1024x768 cannot hold.
    if (largestFitting() < 1) {
        QSKIP("125 % does not fit this screen");
    }
    store()->setValue(QStringLiteral("window/scaleIndex"), 1);
    start();
    // 1280 px at 16/13 px per unit are 1040 units; 700 px are 568.75, kept as 569.
    ui->setStoredGeometry(QRect(0, 0, 1280, 700));
    QCOMPARE(stored(QStringLiteral("window/geometry")).toRect(), QRect(0, 0, 1040, 569));
    QTRY_COMPARE(ui->size(), QSize(1280, 700));
    stop();

    // The next start applies 1040 units at factor 1, and the rescale brings back 1280 px.
    start();
    // At 16/13 the 569 units are 700.3 px, which round back to 700, so the half unit lost when
    // storing does not show.
    QCOMPARE(ui->size(), QSize(1280, 700));
}

void TestWindow::fontSizeAtScale_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pixels");
    // 16 × 16/13 is 19.69, truncated to a size of 19, which must give 17 px; the sizes 2 and 1
    // give 0, and size 0 gives -1.
    QTest::newRow("16 points") << static_cast<int>(16 * pppOf[1]) << 17;
    QTest::newRow("2") << 2 << 0;
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("0") << 0 << -1;
}

void TestWindow::fontSizeAtScale()
{
    QFETCH(int, size);
    QFETCH(int, pixels);
    if (largestFitting() < 1) {
        QSKIP("125 % does not fit this screen");
    }
    start();
    // Set directly, not through the property; the base point and pixel sizes are read after the
    // switch.
    ui->setScaleIndex(1);
    QCOMPARE(ui->pointSize(), 12);
    QCOMPARE(ui->pixelSize(), 16);
    QCOMPARE(ui->fontSize(size), pixels);
}

void TestWindow::pulledBackOntoScreen_data()
{
    QTest::addColumn<QRect>("geometry");
    // Each stored rectangle lies partly or wholly off all three screens, and the last is larger
    // than any of them.
    QTest::newRow("a screen to the right that is gone") << QRect(5000, 300, 1018, 600);
    QTest::newRow("below") << QRect(100, 3000, 1018, 600);
    QTest::newRow("above and left") << QRect(-4000, -4000, 1018, 600);
    QTest::newRow("larger than the screen") << QRect(0, 0, 4000, 3000);
}

void TestWindow::pulledBackOntoScreen()
{
    QFETCH(QRect, geometry);
    store()->setValue(QStringLiteral("window/geometry"), geometry);
    start();
    // availableGeometry leaves out reserved screen areas, so the whole window must fit the usable
    // area; the message shows the geometry it got.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(ui->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(ui->x())
                                                             .arg(ui->y())
                                                             .arg(ui->width())
                                                             .arg(ui->height())));
    // The corrected position and size are written back in place of the off-screen rectangle.
    const QRect units = stored(QStringLiteral("window/geometry")).toRect();
    QCOMPARE(units.topLeft(), ui->position());
    QCOMPARE(units.size(), ui->size()); // at 100 % units are pixels
}

void TestWindow::windowState()
{
    start();
    // The geometry stored at start, which must survive the maximised phase.
    const QVariant normal = stored(QStringLiteral("window/geometry"));

    ui->setWindowState(Qt::WindowMinimized);
    // A minimised window stores state 0, as a normal one does, so no start begins minimised.
    QCOMPARE(stored(QStringLiteral("window/state")).toInt(), 0);

    ui->setWindowState(Qt::WindowMaximized);
    QCOMPARE(stored(QStringLiteral("window/state")).toInt(), 2);
    // While maximised the last normal geometry stays stored.
    ui->setStoredGeometry(QRect(10, 10, 1100, 700));
    QCOMPARE(stored(QStringLiteral("window/geometry")), normal);

    ui->setWindowState(Qt::WindowNoState);
    QCOMPARE(stored(QStringLiteral("window/state")).toInt(), 0);
}

void TestWindow::startInStoredState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("expected");
    // Stored values are the ints of Qt::WindowState: 1 minimised, 2 maximised, 4 full screen.
    QTest::newRow("maximised") << 2 << int(Qt::WindowMaximized);
    QTest::newRow("full screen") << 4 << int(Qt::WindowFullScreen);
    QTest::newRow("minimised starts normal") << 1 << int(Qt::WindowNoState);
}

void TestWindow::startInStoredState()
{
    QFETCH(int, state);
    QFETCH(int, expected);
    store()->setValue(QStringLiteral("window/state"), state);
    start();
    QCOMPARE(int(ui->windowState()), expected);
    // The state written back is the one applied, so a stored 1 is replaced by 0.
    QCOMPARE(stored(QStringLiteral("window/state")).toInt(), expected);
}

void TestWindow::closeStoresGeometry()
{
    start();
    // At 100 % units equal pixels, so the stored rectangle must equal the pixel geometry.
    const QRect moved(3, 50, 1020, 650);
    ui->setGeometry(moved);
    // setGeometry reaches the X server asynchronously, hence QTRY before closing.
    QTRY_COMPARE(ui->geometry(), moved);
    ui->close();
    QCOMPARE(stored(QStringLiteral("window/geometry")).toRect(), moved);
}

void TestWindow::clickBesideField_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("keepsFocus");
    // A click outside the text field must take focus from it, even right beside it; only the first
    // row keeps focus.
    QTest::newRow("in the field") << QPoint(150, 115) << true;
    QTest::newRow("just beside it") << QPoint(301, 115) << false;
    QTest::newRow("far away") << QPoint(700, 400) << false;
}

void TestWindow::clickBesideField()
{
    QFETCH(QPoint, point);
    QFETCH(bool, keepsFocus);
    start();
    // Active focus needs an active window, so the test waits for activation before expecting the
    // field to hold focus.
    ui->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(ui));
    // The field is found by objectName and must hold focus as soon as the window is active.
    auto* field = ui->rootObject()->findChild<QQuickItem*>(QStringLiteral("field"));
    QVERIFY(field);
    QTRY_VERIFY(field->hasActiveFocus());

    QTest::mouseClick(ui, Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(field->hasActiveFocus(), keepsFocus);
}

void TestWindow::openGLReport()
{
    start();
    // Written from the GUI thread once the scene graph (on its render thread here) is up.
    QTRY_VERIFY(!stored(QStringLiteral("debug/GLRenderer")).toString().isEmpty());
    // Vendor and version are checked without waiting, so they must be stored no later than the
    // renderer.
    QVERIFY(!stored(QStringLiteral("debug/GLVendor")).toString().isEmpty());
    QVERIFY(!stored(QStringLiteral("debug/GLVersion")).toString().isEmpty());
}

int main(int argc, char* argv[])
{
    // Both attributes must be set before QApplication exists; with them, sizes and fonts do not
    // depend on the X server's DPI, which the pixel tables assume.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uiwindow.moc"
