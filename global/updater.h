// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "global/endpoints.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QSettings;
class QTemporaryDir;

namespace global {


// The daily update check, the package download and its install. Built once by the program
// with the settings store it records the day's check in, the running version and the
// addresses; QML reaches it as the singleton "Updater" of the module "Global".
class Updater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool downloading READ isDownloading NOTIFY downloadingChanged)
public:
    Updater(QSettings* settings, const QString& version, const Endpoints& endpoints,
            QObject* parent = nullptr);
    ~Updater() override;

    // Registers the instance as the QML singleton Global.Updater; the caller keeps ownership.
    static void registerInstance(Updater* updater);

    QString version() const { return m_version; }
    QDate lastUpdate() const { return m_lastUpdate; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    Endpoints endpoints() const { return m_endpoints; }
    // Refuses (false, nothing changed) any address that is not https or http on the loopback.
    bool setEndpoints(const Endpoints& endpoints);

    // The folder of the executable whose installation an update replaces; by default the
    // running program's. Tests point it at an installation of their own.
    QString installDir() const { return m_installDir; }
    void setInstallDir(const QString& executableDir) { m_installDir = executableDir; }
    // A download that receives nothing for this long is given up (default one minute).
    void setDownloadStallTimeout(int milliseconds) { m_stallTimeout = milliseconds; }
    bool isDownloading() const;

    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void update(int option);
    Q_INVOKABLE void update();
    Q_INVOKABLE void cancelUpdate();

signals:
    void updateAvailable(const QString& current, const QString& latest);
    void updateDownloadProgress(qlonglong bytes, qlonglong bytesTotal);
    void updateDownloadFinished();
    void updateFinished(bool success);
    // Sent just before updateFinished(false) when the package arrived whole but could not be
    // installed (for instance a system install we may not write to).
    void updateInstallFailed();
    void updateCanceled();
    void updateDownloadClosed();
    void downloadingChanged();

private slots:
    void onUpdateRequestFinished(QNetworkReply* reply);
    void onUpdateDownloadFinished(QNetworkReply* reply);
    void onUpdateDownloadProgress(qlonglong bytes, qlonglong bytesTotal);
    void onUpdateDownloadCanceled();

private:
    void downloadUpdate();
    void finishDownload(QNetworkReply* reply);
    void failUpdate(const QString& reason, bool installStep);
    void watchRedirects(QNetworkReply* reply);

    QPointer<QSettings> m_settings;
    const QString m_version;
    QPointer<QNetworkAccessManager> m_manager;
    QDate m_lastUpdate{1970, 1, 1};
    bool m_enabled = true;
    Endpoints m_endpoints;
    QString m_installDir;
    int m_stallTimeout = 60 * 1000;

    // The check and the download each have their own reply; neither sees the other's end.
    QPointer<QNetworkReply> m_checkReply;
    QPointer<QNetworkReply> m_downloadReply;
    // The download goes into a folder only this user can enter, never a guessable /tmp name.
    std::unique_ptr<QTemporaryDir> m_downloadDir;
    std::unique_ptr<QSaveFile> m_downloadFile;
    std::unique_ptr<QCryptographicHash> m_downloadHash;
    qint64 m_downloadBytes = 0;
    bool m_downloadWriteFailed = false;
    bool m_installing = false;
    // SHA-256 of the package as the version reply announced it; empty when it did not.
    QByteArray m_expectedSha256;
};

} // namespace global
