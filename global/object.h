// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

namespace global {

// The addresses the program talks to. The build fixes them (https only); tests point them at
// a server on the loopback interface through setEndpoints().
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
    void setEndpoints(const Endpoints& endpoints);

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
    void updateCanceled();
    void updateDownloadClosed();

private slots:
    void onUpdateRequestFinished(QNetworkReply* reply);
    void onUpdateDownloadFinished(QNetworkReply* reply);
    void onUpdateDownloadProgress(qlonglong bytes, qlonglong bytesTotal);
    void onUpdateDownloadCanceled();

private:
    void downloadUpdate();

    QPointer<QSettings> m_settings;
    QPointer<QNetworkAccessManager> m_updateManager;
    QDate m_lastUpdate{1970, 1, 1};
    bool m_updatesEnabled = true;
    Endpoints m_endpoints;
    QString m_resourcePath;
};

} // namespace global

// The process-wide global::Object.
global::Object* Global();
