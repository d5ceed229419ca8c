// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "global/endpoints.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;
class QTemporaryDir;
class QThread;

namespace global {

class PackageDownload;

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
    // A download that receives nothing for this long is given up (default one minute); one
    // that takes longer than the deadline as a whole too (ten minutes).
    void setDownloadStallTimeout(int milliseconds) { m_stallTimeout = milliseconds; }
    void setDownloadDeadline(int milliseconds) { m_deadline = milliseconds; }
    // The largest package accepted (256 MiB).
    void setDownloadLimit(qint64 bytes) { m_downloadLimit = bytes; }
    // The key an offer's signature must match; the one built in by default. For tests.
    void setPublicKey(const QByteArray& key) { m_publicKey = key; }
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
    void onUpdateDownloadProgress(qlonglong bytes, qlonglong bytesTotal);
    void onUpdateDownloadCanceled();

private:
    void downloadUpdate();
    void onPackageDownloaded(const QString& failure, const QByteArray& sha256, bool canceled);
    void onInstalled(bool installed, const QString& error);
    void failUpdate(const QString& reason, bool installStep);
    void endDownload();

    QPointer<QSettings> m_settings;
    const QString m_version;
    QPointer<QNetworkAccessManager> m_manager;
    QDate m_lastUpdate{1970, 1, 1};
    bool m_enabled = true;
    Endpoints m_endpoints;
    QString m_installDir;
    int m_stallTimeout = 60 * 1000;

    int m_deadline = 10 * 60 * 1000;
    qint64 m_downloadLimit = 256LL * 1024 * 1024;
    QByteArray m_publicKey;

    QPointer<QNetworkReply> m_checkReply;
    QByteArray m_checkBody;
    // What the last answered check offered: its version, the signed SHA-256 of the package,
    // or why it cannot be trusted.
    int m_offeredVersion = 0;
    QByteArray m_offeredSha256;
    QString m_offerProblem;

    // The download runs on a thread of its own, so hashing and writing never hold up the
    // window; the install runs on the pool.
    QThread* m_thread = nullptr;
    QPointer<PackageDownload> m_download;
    std::unique_ptr<QTemporaryDir> m_downloadDir;
    QString m_packageFile;
    bool m_installing = false;
    std::atomic<bool> m_stop{false};
};

} // namespace global
