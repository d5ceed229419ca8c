// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/object.h"
#include "ui/geometry.h"
#include "ui/ui.h"

#include <QApplication>
#include <QClipboard>
#include <QQuickItem>
#include <QSettings>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <new>

// Lets QMargins be used as a data column in keepOnDesktop.
Q_DECLARE_METATYPE(QMargins)

class TestUtilities : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void formatDegrees_data();
    void formatDegrees();
    void fontSize_data();
    void fontSize();
    void equalNoCase_data();
    void equalNoCase();
    void formatDateTime_data();
    void formatDateTime();
    void hideMessageBox();
    void absolutePosition_data();
    void absolutePosition();
    void clipboard();
    void singleInstance();
    void storedValues_data();
    void storedValues();
    void keepOnDesktop_data();
    void keepOnDesktop();

private:
    // One shared UI object for every test. storedValues clears the settings before and after each
    // row so no stored value carries over.
    UI* ui = nullptr;
};

void TestUtilities::initTestCase()
{
    ui = UI::instance();
    QVERIFY(ui);
}

void TestUtilities::cleanupTestCase()
{
    // Deletes the single instance created in initTestCase.
    delete ui;
}

void TestUtilities::formatDegrees_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("text");
    // Degrees and whole minutes: 12.5 is 12° plus 0.5 × 60 = 30'.
    QTest::newRow("half degree") << 12.5 << QStringLiteral("12° 30'");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0° 0'");
    // 0.995 × 60 = 59.7. It is truncated to 59, so the minutes never round up to 60.
    QTest::newRow("minutes truncated, never 60") << 12.995 << QStringLiteral("12° 59'");
    QTest::newRow("just below a sign stays in it") << 29.999 << QStringLiteral("29° 59'");
    QTest::newRow("sign boundary") << 30.0 << QStringLiteral("30° 0'");
    // The whole part is the lower degree -1, and the remaining 0.5 gives 30'.
    QTest::newRow("negative counts from the lower degree") << -0.5 << QStringLiteral("-1° 30'");
    QTest::newRow("half minute truncated")
        << 1.0 + 30.5 / 3600.0 * 60.0 << QStringLiteral("1° 30'");
    // Stored in binary, 10.1 lies just below it, so 0.1 × 60 comes out a hair under 6. Plain
    // truncation would print 5', but the expected text is 6'.
    QTest::newRow("binary fraction just below a whole minute") << 10.1 << QStringLiteral("10° 6'");
    // NaN, infinity and values too large for an int all give an empty string.
    QTest::newRow("not a number") << std::nan("") << QString();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QString();
    QTest::newRow("beyond an int") << 1e12 << QString();
}

void TestUtilities::formatDegrees()
{
    QFETCH(double, angle);
    QFETCH(QString, text);
    QCOMPARE(ui->formatDegrees(angle), text);
}

void TestUtilities::fontSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pixels");
    // Each expected pixel size is one below the requested size at the factor this setup gives. The
    // rows with 1 and 0 show the low end is not clamped: they give 0 and -1.
    QTest::newRow("16") << 16 << 15;
    QTest::newRow("13") << 13 << 12;
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("0") << 0 << -1;
}

void TestUtilities::fontSize()
{
    QFETCH(int, size);
    QFETCH(int, pixels);
    // At 100 % on a 96-dpi layout "Arial" 10 pt is 13 px: factor 1.
    QCOMPARE(ui->pixelSize(), 13);
    QCOMPARE(ui->ppp(), 1.0);
    QCOMPARE(ui->fontSize(size), pixels);
}

void TestUtilities::equalNoCase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("case differs") << QStringLiteral("Moon") << QStringLiteral("MOON") << true;
    // A null string and an empty one compare equal.
    QTest::newRow("both empty") << QString() << QStringLiteral("") << true;
    QTest::newRow("different") << QStringLiteral("Moon") << QStringLiteral("Mood") << false;
    QTest::newRow("prefix only") << QStringLiteral("Moon") << QStringLiteral("Moonrise") << false;
    // Case folding must cover non-ASCII letters such as Ä and ä.
    QTest::newRow("accented") << QStringLiteral("Ärger") << QStringLiteral("äRGER") << true;
}

void TestUtilities::equalNoCase()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(ui->equalNoCase(a, b), equal);
    // Both argument orders are checked, so the comparison must be symmetric.
    QCOMPARE(ui->equalNoCase(b, a), equal);
}

void TestUtilities::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // The seconds of the 07:05:42 value never appear because no format asks for them.
    QTest::newRow("time") << QStringLiteral("hh:mm") << QStringLiteral("07:05");
    QTest::newRow("date") << QStringLiteral("MM/dd/yyyy") << QStringLiteral("03/09/2024");
    QTest::newRow("spaced") << QStringLiteral("MM / dd / yyyy hh:mm")
                            << QStringLiteral("03 / 09 / 2024 07:05");
    // "d" gives 9 without a leading zero, while "dd" above gives 09.
    QTest::newRow("month name") << QStringLiteral("yyyy, MMM, d") << QStringLiteral("2024, Mar, 9");
}

void TestUtilities::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    const QDateTime value(QDate(2024, 3, 9), QTime(7, 5, 42));
    QCOMPARE(ui->formatDateTime(value, format), text);
}

void TestUtilities::hideMessageBox()
{
    QStringList order;
    connect(ui, &UI::messageBoxTitleChanged, this,
            [&](const QString& v) { order << QStringLiteral("title:") + v; });
    connect(ui, &UI::messageBoxInfoChanged, this,
            [&](const QString& v) { order << QStringLiteral("info:") + v; });
    connect(ui, &UI::messageBoxVisibleChanged, this, [&](bool v) {
        order << (v ? QStringLiteral("visible:true") : QStringLiteral("visible:false"));
    });

    // Called twice on an already hidden box: each call must emit title, info and visibility again,
    // in that order.
    ui->hideMessageBox();
    ui->hideMessageBox();
    // The lambdas capture the local order list by reference. Their connections stay alive as long
    // as this object, so they must be cut before the list goes out of scope.
    disconnect(ui, nullptr, this, nullptr);

    const QStringList once{QStringLiteral("title:"), QStringLiteral("info:"),
                           QStringLiteral("visible:false")};
    QCOMPARE(order, once + once);
    QCOMPARE(ui->messageBoxTitle(), QString());
    QVERIFY(!ui->messageBoxVisible());
}

void TestUtilities::absolutePosition_data()
{
    QTest::addColumn<QPointF>("parent");
    QTest::addColumn<QPointF>("child");
    QTest::addColumn<QPoint>("scene");
    QTest::newRow("whole") << QPointF(10, 20) << QPointF(5, 7) << QPoint(15, 27);
    // 10.25 + 0.25 = 10.5 rounds up to 11, and 20.5 to 21.
    QTest::newRow("halves round up")
        << QPointF(10.25, 20.25) << QPointF(0.25, 0.25) << QPoint(11, 21);
    // -1 + 0.5 = -0.5 rounds up to 0, and -2 + 0.5 = -1.5 to -1, so halves round toward positive
    // infinity.
    QTest::newRow("negative halves round up")
        << QPointF(-1, -2) << QPointF(0.5, 0.5) << QPoint(0, -1);
    // 3.2 rounds to 3 and 4.7 to 5.
    QTest::newRow("fractions") << QPointF(3.2, 4.7) << QPointF(0, 0) << QPoint(3, 5);
}

void TestUtilities::absolutePosition()
{
    QFETCH(QPointF, parent);
    QFETCH(QPointF, child);
    QFETCH(QPoint, scene);

    // A null item gives the origin.
    QCOMPARE(ui->getAbsolutePosition(nullptr), QPoint(0, 0));

    // Parented to the UI's content item, so positions are measured from the scene's origin. The
    // stack items are destroyed in reverse order when this function ends.
    QQuickItem outer(ui->contentItem());
    outer.setPosition(parent);
    QQuickItem inner(&outer);
    inner.setPosition(child);
    // The non-zero size means a result taken from the centre would differ by 20 in each direction.
    inner.setSize(QSizeF(40, 40));
    QCOMPARE(ui->getAbsolutePosition(&inner), scene);
}

void TestUtilities::clipboard()
{
    // Written through the application clipboard, which is why main builds a QApplication.
    QGuiApplication::clipboard()->setText(QStringLiteral("41.9, 12.5"));
    QCOMPARE(ui->getClipboardText(), QStringLiteral("41.9, 12.5"));
}

void TestUtilities::singleInstance()
{
    QCOMPARE(UI::instance(), ui);
    // While an instance exists, constructing another UI throws std::bad_alloc, and the existing
    // instance stays in place.
    QVERIFY_EXCEPTION_THROWN(UI second, std::bad_alloc);
    QCOMPARE(UI::instance(), ui);
}

void TestUtilities::storedValues_data()
{
    QTest::addColumn<QString>("key");
    // The key is stored under "window/" in the settings.
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<QVariant>("read");

    const QRect defaultGeometry(0, 0, 1018, 600);
    // With no value, or with a value that has a negative size, the wrong type, or an out-of-range
    // size or position, the default 1018×600 rectangle at the origin is returned.
    QTest::newRow("geometry: none") << "geometry" << QVariant() << QVariant(defaultGeometry);
    QTest::newRow("geometry: stored")
        << "geometry" << QVariant(QRect(40, 30, 1100, 700)) << QVariant(QRect(40, 30, 1100, 700));
    QTest::newRow("geometry: negative size")
        << "geometry" << QVariant(QRect(0, 0, -5, -5)) << QVariant(defaultGeometry);
    QTest::newRow("geometry: text")
        << "geometry" << QVariant(QStringLiteral("wide")) << QVariant(defaultGeometry);
    QTest::newRow("geometry: absurd size")
        << "geometry" << QVariant(QRect(0, 0, 2000000000, 600)) << QVariant(defaultGeometry);
    QTest::newRow("geometry: absurd place")
        << "geometry" << QVariant(QRect(-2000000000, 0, 1018, 600)) << QVariant(defaultGeometry);

    QTest::newRow("scaleIndex: none") << "scaleIndex" << QVariant() << QVariant(0);
    QTest::newRow("scaleIndex: 2") << "scaleIndex" << QVariant(2) << QVariant(2);
    // The index is clamped into 0..2: 7 reads as 2, -3 and text read as 0.
    QTest::newRow("scaleIndex: above") << "scaleIndex" << QVariant(7) << QVariant(2);
    QTest::newRow("scaleIndex: below") << "scaleIndex" << QVariant(-3) << QVariant(0);
    QTest::newRow("scaleIndex: text")
        << "scaleIndex" << QVariant(QStringLiteral("big")) << QVariant(0);

    QTest::newRow("state: none") << "state" << QVariant() << QVariant(0);
    QTest::newRow("state: maximised") << "state" << QVariant(2) << QVariant(2);
    QTest::newRow("state: full screen") << "state" << QVariant(4) << QVariant(4);
    // Of the window-state flags, only none, maximised (2) and full screen (4) are kept. Minimised
    // (1) and the combination 3 fall back to 0.
    QTest::newRow("state: minimised") << "state" << QVariant(1) << QVariant(0);
    QTest::newRow("state: mixed flags") << "state" << QVariant(3) << QVariant(0);
    QTest::newRow("state: text") << "state" << QVariant(QStringLiteral("huge")) << QVariant(0);
}

void TestUtilities::storedValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, read);

    QSettings* settings = Global()->settings();
    // Cleared first so values from an earlier row cannot leak into this one.
    settings->clear();
    if (stored.isValid()) {
        settings->setValue(QStringLiteral("window/") + key, stored);
    }
    const QVariant value = key == QStringLiteral("geometry") ? QVariant(ui->storedGeometry())
                           : key == QStringLiteral("scaleIndex")
                               ? QVariant(ui->storedScaleIndex())
                               : QVariant(ui->storedWindowState());
    QCOMPARE(value, read);
    // Cleared again so later tests see no stored window values.
    settings->clear();
}

void TestUtilities::keepOnDesktop_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("result");

    const QRect screen(0, 0, 1280, 800);
    const QMargins none;
    // Frame of 1 px on the left, right and bottom and 20 px on top, lying outside the window
    // rectangle.
    const QMargins decorated(1, 20, 1, 1);
    QTest::newRow("fits") << QRect(0, 0, 1018, 600) << screen << none << QRect(0, 0, 1018, 600);
    // The window rectangle moves to (1,20) so its frame starts at the area's corner.
    QTest::newRow("frame pushed inside")
        << QRect(0, 0, 1018, 600) << screen << decorated << QRect(1, 20, 1018, 600);
    // Pulled back so the right edge meets the area's: 1280 − 1018 = 262.
    QTest::newRow("beyond the right")
        << QRect(5000, 100, 1018, 600) << screen << none << QRect(262, 100, 1018, 600);
    QTest::newRow("beyond the bottom, with frame")
        << QRect(100, 5000, 1018, 600) << screen << decorated << QRect(100, 179, 1018, 600);
    QTest::newRow("left of the desktop")
        << QRect(-3000, -40, 1018, 600) << screen << decorated << QRect(1, 20, 1018, 600);
    // The size shrinks by the frame: 1280 − 1 − 1 = 1278 wide and 800 − 20 − 1 = 779 high.
    QTest::newRow("larger than the desktop")
        << QRect(0, 0, 2000, 1000) << screen << decorated << QRect(1, 20, 1278, 779);
    QTest::newRow("panel at the top, window fits")
        << QRect(0, 100, 1018, 690) << QRect(0, 30, 1280, 770) << none << QRect(0, 100, 1018, 690);
    // Too tall for the 770 px below the panel, so it starts at y 30 and takes the full 770.
    QTest::newRow("panel at the top, window too tall")
        << QRect(0, 0, 1018, 900) << QRect(0, 30, 1280, 770) << none << QRect(0, 30, 1018, 770);
    // An area that starts at negative x is honoured, and a window already inside it stays put.
    QTest::newRow("screen left of the primary")
        << QRect(-1500, 100, 1018, 600) << QRect(-1920, 0, 3200, 1080) << none
        << QRect(-1500, 100, 1018, 600);
    // The area ends at -1920 + 3200 = 1280, so x becomes 1280 − 1018 = 262.
    QTest::newRow("detached screen to the right")
        << QRect(3000, 200, 1018, 600) << QRect(-1920, 0, 3200, 1080) << none
        << QRect(262, 200, 1018, 600);
}

void TestUtilities::keepOnDesktop()
{
    QFETCH(QRect, window);
    QFETCH(QRect, area);
    QFETCH(QMargins, frame);
    QFETCH(QRect, result);
    const QRect kept = ui::keepOnDesktop(window, area, frame);
    QCOMPARE(kept, result);
    // Window and frame lie inside the area.
    QVERIFY(area.contains(kept.marginsAdded(frame)));
}

// A hand-written main, because these attributes must be set before the application object is
// constructed. They fix the layout at 96 dpi without high-DPI scaling, which gives the factor 1
// that fontSize expects. QApplication also provides the clipboard.
int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    TestUtilities test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uiutilities.moc"
