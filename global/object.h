// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "global/endpoints.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QSettings;

namespace global {

// The application-wide services: the one settings store, product and version, where the data
// files lie, the help page and whether updates are wanted (the updater itself is its own
// object). One instance per process, reached through Global() in C++ and as the singleton
// "Global" in QML; the program owns it, never QML.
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

    static Endpoints defaultEndpoints() { return global::defaultEndpoints(); }
    Endpoints endpoints() const;
    // Refuses (false, nothing changed) any address that is not https or http on the loopback.
    bool setEndpoints(const Endpoints& endpoints);
    static bool isAcceptedAddress(const QUrl& url) { return global::isAcceptedAddress(url); }

    Q_INVOKABLE void showHelp();
    // Asks the updater, where the program has one, for the day's check.
    Q_INVOKABLE void checkForUpdates();

signals:
    void updatesEnabledChanged(bool enabled);
    void updateCheckRequested();

private:
    QPointer<QSettings> m_settings;
    bool m_updatesEnabled = true;
    Endpoints m_endpoints;
    QString m_resourcePath;
};

} // namespace global

// The process-wide global::Object.
global::Object* Global();
