// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QSettings;
class QTemporaryDir;

namespace global {

// The addresses the program talks to. The build fixes them (https only); tests point them at
// a server on the loopback interface through setEndpoints(), which also takes plain http
// there and nowhere else.
struct Endpoints
{
    QUrl help;
    QUrl productPage;
    QUrl updateCheck;
    QUrl updateDownload;
};

// The application-wide services: the one settings store, product and version, where the data
// files lie, the help page and the updates. One instance per process, reached through
// Global() in C++ and as the singleton "Global" in QML; the program owns it, never QML.
class Object : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString product READ product CONSTANT)
    Q_PROPERTY(QString resourcePath READ resourcePath CONSTANT)
    Q_PROPERTY(bool updatesEnabled READ updatesEnabled WRITE setUpdatesEnabled NOTIFY
                   updatesEnabledChanged)
public:
    // Throws std::bad_alloc while another instance is alive; the first one becomes instance().
    explicit Object(QObject* parent = nullptr);
    ~Object() override;

    // The live instance, created on first use (and again after it was destroyed).
    static Object* instance();
    static void registerTypes();

    // Null once the store is gone. Callers keep to their own group (beginGroup/endGroup).
    QSettings* settings() const;

    QString version() const;
    QString product() const;
    QString resourcePath() const;
    // For tests and tools that read data from elsewhere; set before anything reads it.
    void setResourcePath(const QString& path);

    bool updatesEnabled() const;
    void setUpdatesEnabled(bool enabled);
    QDate lastUpdate() const;

    static Endpoints defaultEndpoints();
    Endpoints endpoints() const;
    // Refuses (false, nothing changed) any address that is not https or http on the loopback.
    bool setEndpoints(const Endpoints& endpoints);
    static bool isAcceptedAddress(const QUrl& url);

    // The folder of the executable whose installation an update replaces; by default the
    // running program's. Tests point it at an installation of their own.
    QString installDir() const;
    void setInstallDir(const QString& executableDir);
    // A download that receives nothing for this long is given up (default one minute).
    void setDownloadStallTimeout(int milliseconds);
    bool isDownloading() const;

    Q_INVOKABLE void showHelp();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void update(int option);
    Q_INVOKABLE void update();
    Q_INVOKABLE void cancelUpdate();

signals:
    void updatesEnabledChanged(bool enabled);
    void updateAvailable(const QString& current, const QString& latest);
    void updateDownloadProgress(qlonglong bytes, qlonglong bytesTotal);
    void updateDownloadFinished();
    void updateFinished(bool success);
    // Sent just before updateFinished(false) when the package arrived whole but could not be
    // installed (for instance a system install we may not write to).
    void updateInstallFailed();
    void updateCanceled();
    void updateDownloadClosed();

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
    QPointer<QNetworkAccessManager> m_updateManager;
    QDate m_lastUpdate{1970, 1, 1};
    bool m_updatesEnabled = true;
    Endpoints m_endpoints;
    QString m_resourcePath;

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
    QString m_installDir;
    int m_stallTimeout = 60 * 1000;
};

} // namespace global

// The process-wide global::Object.
global::Object* Global();
