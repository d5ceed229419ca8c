// SPDX-License-Identifier: AGPL-3.0-or-later
// A build without the self-updater: whatever the settings say, nothing checks or downloads.
#include "global/object.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QtTest>

class TestNoUpdater : public QObject
{
    Q_OBJECT
private slots:
    void nothingChecksOrDownloads();
};

void TestNoUpdater::nothingChecksOrDownloads()
{
    {
        // A settings file from a build with the updater, updates on.
        QSettings settings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"));
        settings.setValue(QStringLiteral("global/checkForUpdates"), true);
    }
    global::Object object;
    QVERIFY(!object.updatesEnabled());
    QSignalSpy changed(&object, &global::Object::updatesEnabledChanged);
    object.setUpdatesEnabled(true);
    QVERIFY(!object.updatesEnabled());
    QCOMPARE(changed.count(), 0);

    // Even at addresses it would accept, no request is made.
    global::Endpoints endpoints;
    endpoints.help = endpoints.productPage = endpoints.updateCheck = endpoints.updateDownload =
        QUrl(QStringLiteral("http://127.0.0.1:9/"));
    QVERIFY(object.setEndpoints(endpoints));
    object.checkForUpdates();
    object.update(0);
    QVERIFY(object.findChildren<QNetworkReply*>().isEmpty());
    QVERIFY(object.findChildren<QNetworkAccessManager*>().isEmpty());
    QVERIFY(!object.isDownloading());
}

QTEST_GUILESS_MAIN(TestNoUpdater)
#include "tst_noupdater.moc"
