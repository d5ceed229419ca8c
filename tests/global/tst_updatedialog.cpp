// SPDX-License-Identifier: AGPL-3.0-or-later
// The update dialog in a window of its own on an X server, over the real Global object and a
// real HTTP server on the loopback; clicks go through the window as a user's would.
#include "global/object.h"
#include "global/updater.h"
#include "tests/global/updateserver.h"
#include "ui/ui.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

namespace {

const QString packageName = QStringLiteral("quillaret-linux-x86_64.tar.gz");

} // namespace

// Qt Test runs these slots in declaration order over one shared server, updater and view, so each
// test starts from the state the one before it left. For example, clicksOutsideReachNothing emits
// no offer of its own and expects the dialog that showsOnAvailableUpdate brought up to still be
// showing.
class TestUpdateDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void showsOnAvailableUpdate();
    void clicksOutsideReachNothing();
    void updateNowDownloadsAndInstalls();
    void failureEnablesUpdateNow_data();
    void failureEnablesUpdateNow();
    void progressLine_data();
    void progressLine();
    void closeHides();
    void closeDuringDownloadAsksThenStops();
    void screenshotsAtEveryScale();

private:
    // Searches the whole tree under the view's root for the first item with this objectName, and
    // yields null when no item has it.
    QQuickItem* item(const char* name) const;
    // The text of the dialog's single status line, which holds the version offer, the progress or
    // the failure message.
    QString info() const;
    bool dialogVisible() const;
    // Presses at the item's centre in window coordinates, so the click goes through the window's
    // normal delivery and lands on whatever is topmost at that point, as a user's click would. A
    // failed QVERIFY here returns from click only; the failure is still recorded for the running
    // test.
    void click(const char* name);
    // Only the download address changes; the check address set in initTestCase stays in place.
    // setEndpoints returns false for an address it refuses, which fails the calling test.
    void useDownload(const QString& pathAndQuery);

    std::unique_ptr<UpdateServer> m_server;
    // Holds the unpacked installation, the signing key and the generated Host.qml. It is created
    // under the working directory, with the X's replaced to give a unique name.
    QTemporaryDir m_files{QDir::currentPath() + QStringLiteral("/update-dialog-XXXXXX")};
    // Shared with the QML through registerInstance, so it must outlive the view (see
    // cleanupTestCase).
    std::unique_ptr<global::Updater> m_updater;
    std::unique_ptr<QQuickView> m_view;
};

QQuickItem* TestUpdateDialog::item(const char* name) const
{
    return m_view->rootObject()->findChild<QQuickItem*>(QLatin1String(name));
}

QString TestUpdateDialog::info() const
{
    return item("updateInfo")->property("text").toString();
}

bool TestUpdateDialog::dialogVisible() const
{
    return item("dialog")->isVisible();
}

void TestUpdateDialog::click(const char* name)
{
    QQuickItem* button = item(name);
    QVERIFY(button);
    // For a QQuickView, scene coordinates are window coordinates, which is what mouseClick
    // expects.
    const QPoint centre =
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
}

void TestUpdateDialog::useDownload(const QString& pathAndQuery)
{
    global::Endpoints e = m_updater->endpoints();
    e.updateDownload = m_server->url(pathAndQuery);
    QVERIFY(m_updater->setEndpoints(e));
}

void TestUpdateDialog::initTestCase()
{
    // Everything below is extracted into or written to this folder, so it must exist first.
    QVERIFY(m_files.isValid());
    // A fresh store: the day's check must not count as done by an earlier run.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") +
                  QStringLiteral("/Tamvir/Quillaret.conf"));
    m_server = std::make_unique<UpdateServer>();
    QVERIFY(m_server->isRunning());
    QVERIFY(m_server->addFile(packageName, QStringLiteral(QUILLARET_PACKAGE)));
    QVERIFY(m_server->addFile(QStringLiteral("garbage.tar.gz"), QByteArray(100000, 'x')));

    // The installation the update replaces.
    QProcess tar;
    // The real package unpacked here gives the updater a working installation to replace.
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), QStringLiteral(QUILLARET_PACKAGE),
                                      QStringLiteral("-C"), m_files.path()});
    QVERIFY(tar.waitForFinished() && tar.exitCode() == 0);
    m_updater = std::make_unique<global::Updater>(Global()->settings(), Global()->version(),
                                                  global::defaultEndpoints());
    // The updater is given the bin folder; the rest of the unpacked tree lies beside it.
    m_updater->setInstallDir(m_files.filePath(QStringLiteral("bin")));
    // A throwaway key signs the offer, as the maker's would.
    const QString key = m_files.filePath(QStringLiteral("update.key"));
    QProcess tool;
    // --new-key writes the secret key to the file and prints the public key in base64, which is
    // decoded and trusted from then on.
    tool.start(QStringLiteral(QUILLARET_SIGN_TOOL), {QStringLiteral("--new-key"), key});
    QVERIFY(tool.waitForFinished(30000) && tool.exitCode() == 0);
    m_updater->setPublicKey(QByteArray::fromBase64(tool.readAllStandardOutput().trimmed()));
    // Signs the package for version 30101, which the dialog later shows as 3.1.1. The tool prints
    // the whole version line the check must return.
    tool.start(QStringLiteral(QUILLARET_SIGN_TOOL),
               {QStringLiteral("--key"), key, QStringLiteral("--version"), QStringLiteral("30101"),
                QStringLiteral(QUILLARET_PACKAGE)});
    QVERIFY(tool.waitForFinished(30000) && tool.exitCode() == 0);
    const QString line = QString::fromLatin1(tool.readAllStandardOutput().trimmed());
    global::Endpoints e = m_updater->endpoints();
    // The server answers /check with the body query as it stands. Percent-encoding keeps the
    // line's commas and base64 characters intact inside the query.
    e.updateCheck = m_server->url(QStringLiteral("/check?body=") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(line)));
    QVERIFY(m_updater->setEndpoints(e));

    // Types and the updater instance are registered before any QML loads, because the dialog
    // reaches the updater as soon as it is created.
    UI::registerTypes();
    global::Object::registerTypes();
    global::Updater::registerInstance(m_updater.get());
    // The dialog as the main window holds it, over something that counts the clicks it gets.
    const QString host = m_files.filePath(QStringLiteral("Host.qml"));
    QFile file(host);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Imports the dialog folder by file URL and stacks the dialog at z 1000 over a full-window
    // MouseArea. Any click or wheel that gets past the dialog raises clicksBelow or wheelsBelow.
    file.write(QStringLiteral("import QtQuick 2.6\n"
                              "import \"%1\"\n"
                              "Rectangle {\n"
                              "    property int clicksBelow: 0\n"
                              "    property int wheelsBelow: 0\n"
                              "    width: 1000; height: 700; color: \"#151923\"\n"
                              "    MouseArea {\n"
                              "        anchors.fill: parent\n"
                              "        onClicked: parent.clicksBelow++\n"
                              "        onWheel: parent.wheelsBelow++\n"
                              "    }\n"
                              "    UpdateDialog { objectName: \"dialog\"; anchors.fill: parent; "
                              "z: 1000 }\n"
                              "}\n")
                   .arg(QUrl::fromLocalFile(QStringLiteral(QUILLARET_QML_DIR "/update")).toString())
                   .toUtf8());
    file.close();

    m_view = std::make_unique<QQuickView>();
    m_view->setSource(QUrl::fromLocalFile(host));
    // On a load failure, the first QML error becomes the failure message.
    QVERIFY2(m_view->status() == QQuickView::Ready,
             qPrintable(m_view->errors().value(0).toString()));
    m_view->show();
    // Synthetic mouse events reach the window only once it is mapped, so this wait comes before
    // any test clicks.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestUpdateDialog::cleanupTestCase()
{
    // The view goes first so the QML stops using the updater before the updater is destroyed.
    // Global is deleted last.
    m_view.reset();
    m_updater.reset();
    delete Global();
}

void TestUpdateDialog::showsOnAvailableUpdate()
{
    // Its creation started the day's check.
    QTRY_VERIFY_WITH_TIMEOUT(dialogVisible(), 10000);
    // 3.1.0 is the running version and 3.1.1 the version signed as 30101 in initTestCase.
    QCOMPARE(info(), QStringLiteral("Current version 3.1.0, latest 3.1.1"));
    // Another report while it shows replaces the line.
    emit m_updater->updateAvailable(QStringLiteral("3.1.0"), QStringLiteral("3.2.0"));
    QCOMPARE(info(), QStringLiteral("Current version 3.1.0, latest 3.2.0"));
    QVERIFY(dialogVisible());
}

void TestUpdateDialog::clicksOutsideReachNothing()
{
    QVERIFY(dialogVisible());
    // Clicks two opposite corners of the 1000x700 host, far from the dialog's buttons.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(990, 690));
    const QPoint corner(10, 10);
    // An angleDelta of 120 is one wheel notch in Qt's units.
    QWheelEvent wheel(corner, m_view->mapToGlobal(corner), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view.get(), &wheel);
    // Both counters stay at 0 because the dialog, which fills the window, takes every click and
    // wheel while it shows.
    QCOMPARE(m_view->rootObject()->property("clicksBelow").toInt(), 0);
    QCOMPARE(m_view->rootObject()->property("wheelsBelow").toInt(), 0);
    QVERIFY(dialogVisible());
}

void TestUpdateDialog::updateNowDownloadsAndInstalls()
{
    // mode=slow makes the server trickle the file, so the test can watch the progress line while
    // the download runs.
    useDownload(QStringLiteral("/file/%1?mode=slow&seconds=0.1").arg(packageName));
    QSignalSpy finished(m_updater.get(), &global::Updater::updateFinished);
    click("updateNow");
    // The button is disabled on the click itself, before any data has arrived.
    QVERIFY(!item("updateNow")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(info().startsWith(QStringLiteral("Downloading ")), 10000);
    // Waits past the first 0% line. The pattern then allows only 1 to 99%, because the reported
    // total is one byte higher than the real one and the line never reaches 100.
    QTRY_VERIFY_WITH_TIMEOUT(info() != QStringLiteral("Downloading 0%"), 10000);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Downloading [1-9][0-9]?%$")).match(info()).hasMatch(),
        qPrintable(info()));

    const QString shot = QDir::current().filePath(QStringLiteral("update-dialog-downloading.png"));
    // The screenshot goes to the working directory, and its path is logged.
    QVERIFY(m_view->grabWindow().save(shot));
    qInfo().noquote() << "screenshot:" << shot;

    // A second click on the disabled button starts nothing.
    click("updateNow");
    // One updateFinished carrying true means the download and install succeeded. A single /file/
    // request shows the second click started nothing, and the re-enabled button is ready for a
    // later offer.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(!dialogVisible());
    QVERIFY(item("updateNow")->isEnabled());
    QCOMPARE(m_server->requests().filter(QStringLiteral("/file/")).size(), 1);
}

void TestUpdateDialog::failureEnablesUpdateNow_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("line");
    QTest::newRow("download") << "/file/missing.tar.gz"
                              << "download failed";
    // Serves the real package; the into=nowhere marker tells the test to point the install at a
    // folder that does not exist.
    QTest::newRow("install") << "/file/quillaret-linux-x86_64.tar.gz?into=nowhere"
                             << "could not install the update, please use \"Manual Download\"";
}

void TestUpdateDialog::failureEnablesUpdateNow()
{
    QFETCH(QString, request);
    QFETCH(QString, line);
    // The previous test hid the dialog on success, so a fresh offer brings it back.
    emit m_updater->updateAvailable(QStringLiteral("3.1.0"), QStringLiteral("3.1.1"));
    QVERIFY(dialogVisible());
    useDownload(request);
    // An installation that is not there cannot take the package.
    const QString installDir = m_updater->installDir();
    if (request.contains(QLatin1String("into=nowhere"))) {
        m_updater->setInstallDir(m_files.filePath(QStringLiteral("nowhere/bin")));
    }
    QSignalSpy finished(m_updater.get(), &global::Updater::updateFinished);
    click("updateNow");
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    // The real install folder is put back before the checks, because a failing QCOMPARE returns
    // early and would otherwise leave later tests installing nowhere.
    m_updater->setInstallDir(installDir);
    QCOMPARE(info(), line);
    // On failure the dialog stays up with the message, and the button is enabled again so the user
    // can retry.
    QVERIFY(dialogVisible());
    QVERIFY(item("updateNow")->isEnabled());
}

void TestUpdateDialog::progressLine_data()
{
    QTest::addColumn<qlonglong>("bytes");
    QTest::addColumn<qlonglong>("total"); // as the signal carries it: the real one plus one
    QTest::addColumn<QString>("line");
    // 500 × 100 / 1001 = 49.95, shown as 49: the percentage is truncated, not rounded.
    QTest::newRow("half") << 500LL << 1001LL << "Downloading 49%";
    // 1000 × 100 / 1001 = 99.9, so even the last byte shows 99%.
    QTest::newRow("all of it stays below 100") << 1000LL << 1001LL << "Downloading 99%";
    // With a total of 0 the size is shown instead: 2048 bytes / 1024 = 2 KB.
    QTest::newRow("unknown total") << 2048LL << 0LL << "Downloading 2 KB";
    QTest::newRow("nothing yet, unknown total") << 0LL << 0LL << "Downloading 0 KB";
}

void TestUpdateDialog::progressLine()
{
    QFETCH(qlonglong, bytes);
    QFETCH(qlonglong, total);
    QFETCH(QString, line);
    // The signal is emitted directly, so no download runs; only the dialog's line is checked.
    emit m_updater->updateDownloadProgress(bytes, total);
    QCOMPARE(info(), line);
}

void TestUpdateDialog::closeHides()
{
    emit m_updater->updateAvailable(QStringLiteral("3.1.0"), QStringLiteral("3.1.1"));
    QVERIFY(dialogVisible());
    click("updateClose");
    QVERIFY(!dialogVisible());
    // Hidden, it takes no clicks.
    const int before = m_view->rootObject()->property("clicksBelow").toInt();
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(m_view->rootObject()->property("clicksBelow").toInt(), before + 1);
}

void TestUpdateDialog::closeDuringDownloadAsksThenStops()
{
    emit m_updater->updateAvailable(QStringLiteral("3.1.0"), QStringLiteral("3.1.1"));
    // A slower trickle than before keeps the download running while the stop question is asked and
    // answered.
    useDownload(QStringLiteral("/file/%1?mode=slow&seconds=0.3").arg(packageName));
    QSignalSpy finished(m_updater.get(), &global::Updater::updateFinished);
    click("updateNow");
    QTRY_VERIFY_WITH_TIMEOUT(info().startsWith(QStringLiteral("Downloading ")), 10000);

    // Close asks; "Continue" keeps the download going.
    click("updateClose");
    QVERIFY(dialogVisible());
    QVERIFY(item("updateStopQuestion")->isVisible());
    const QString shot = QDir::current().filePath(QStringLiteral("update-dialog-stop.png"));
    QVERIFY(m_view->grabWindow().save(shot));
    qInfo().noquote() << "screenshot:" << shot;
    click("updateContinue");
    QVERIFY(!item("updateStopQuestion")->isVisible());
    // Continue only dismisses the question; the download keeps going.
    QVERIFY(m_updater->isDownloading());

    // Asked again, "Stop Download" ends it and the dialog goes.
    click("updateClose");
    click("updateStop");
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    // A stopped download finishes with false, and the dialog goes away.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!dialogVisible());
    QVERIFY(!m_updater->isDownloading());
    QVERIFY(item("updateNow")->isEnabled());
}

// The offer and the stop question at 100, 125 and 150 %, to look at: nothing clipped. Every
// size in the dialog is a multiple of UI.ppp, so scaling the item shows the same layout.
void TestUpdateDialog::screenshotsAtEveryScale()
{
    QQuickItem* root = m_view->rootObject();
    const QSize size = m_view->size();
    // The window and the root item are both enlarged so that 150% still fits; both are restored at
    // the end for any test that follows.
    m_view->resize(1200, 800);
    root->setSize(QSizeF(1200, 800));
    QQuickItem* dialog = item("dialog");
    for (const double zoom : {1.0, 1.25, 1.5}) {
        dialog->setScale(zoom);
        for (const bool question : {false, true}) {
            // Re-emitting the offer keeps the dialog visible on every round.
            emit m_updater->updateAvailable(QStringLiteral("3.1.0"), QStringLiteral("3.1.1"));
            // Setting confirmingStop directly shows the stop question without a running download.
            dialog->setProperty("confirmingStop", question);
            // Gives the scene time to render the new scale and state before the grab.
            QTest::qWait(50);
            // For example, zoom 1.25 with the question gives update-dialog-stop-125.png, since
            // qRound(1.25 × 100) is 125.
            const QString shot = QDir::current().filePath(
                QStringLiteral("update-dialog-%1-%2.png")
                    .arg(question ? QStringLiteral("stop") : QStringLiteral("offer"))
                    .arg(qRound(zoom * 100)));
            QVERIFY(m_view->grabWindow().save(shot));
            qInfo().noquote() << "screenshot:" << shot;
        }
    }
    // Puts back the scale, the question state and both sizes, so the view is left as it was found.
    dialog->setScale(1.0);
    dialog->setProperty("confirmingStop", false);
    m_view->resize(size);
    root->setSize(size);
}

QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
