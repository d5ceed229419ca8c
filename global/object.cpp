// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/object.h"

#include "global/buildconfig.h"
#include "global/logging.h"
#include "global/platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <new>

namespace global {

namespace {

QPointer<Object> s_instance;

void releaseInstance()
{
    delete s_instance.data();
}

// The application object's destructor releases the instance while Qt is still whole, so the
// settings reach the disk. Without an application object it goes at process exit instead.
struct ExitRelease
{
    ~ExitRelease() { releaseInstance(); }
} s_exitRelease;

const QString settingsGroup = QStringLiteral("global");
const QString lastUpdateKey = QStringLiteral("lastUpdate");
const QString checkForUpdatesKey = QStringLiteral("checkForUpdates");

} // namespace

Object::Object(QObject* parent) : QObject(parent)
{
    if (s_instance) {
        throw std::bad_alloc();
    }
    s_instance = this;

    m_settings = new QSettings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"), this);
    // Without the updater the program never touches the network.
    if (QUILLARET_UPDATER) {
        m_updateManager = new QNetworkAccessManager(this);
    }
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_endpoints = defaultEndpoints();
    m_resourcePath = platform::resourcePath(QCoreApplication::applicationDirPath());
    m_installDir = QCoreApplication::applicationDirPath();

    // A store that cannot be read, or holds values of the wrong kind, leaves the defaults.
    m_settings->beginGroup(settingsGroup);
    const QDate lastUpdate = m_settings->value(lastUpdateKey).toDate();
    // A day in the future (a clock once set wrong) would stop the checks until then.
    if (lastUpdate.isValid() && lastUpdate <= QDate::currentDate()) {
        m_lastUpdate = lastUpdate;
    }
    const QVariant updatesEnabled = m_settings->value(checkForUpdatesKey);
    if (updatesEnabled.canConvert<bool>()) {
        m_updatesEnabled = updatesEnabled.toBool();
    }
    m_settings->endGroup();
    // A build without the updater never checks, whatever an older settings file says.
    m_updatesEnabled = m_updatesEnabled && QUILLARET_UPDATER;
}

Object::~Object()
{
    // The replies go with the network manager after this object's own members; their ends
    // must not reach handlers that use those members.
    for (QNetworkReply* reply : {m_checkReply.data(), m_downloadReply.data()}) {
        if (reply) {
            reply->disconnect(this);
        }
    }
}

Object* Object::instance()
{
    if (!s_instance) {
        new Object();
        static bool routineAdded = false;
        if (!routineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(releaseInstance);
            routineAdded = true;
        }
    }
    return s_instance;
}

void Object::registerTypes()
{
    qmlRegisterSingletonType<Object>(
        "Global", 1, 0, "Global", [](QQmlEngine*, QJSEngine*) -> QObject* { return instance(); });
}

QSettings* Object::settings() const
{
    return m_settings;
}

QString Object::version() const
{
    return QStringLiteral(QUILLARET_VERSION);
}

QString Object::product() const
{
    return QStringLiteral("Quillaret");
}

QString Object::resourcePath() const
{
    return m_resourcePath;
}

void Object::setResourcePath(const QString& path)
{
    m_resourcePath = path;
}

bool Object::updatesEnabled() const
{
    return m_updatesEnabled;
}

void Object::setUpdatesEnabled(bool enabled)
{
    enabled = enabled && QUILLARET_UPDATER;
    if (enabled == m_updatesEnabled) {
        return;
    }
    m_updatesEnabled = enabled;
    if (m_settings) {
        m_settings->beginGroup(settingsGroup);
        m_settings->setValue(checkForUpdatesKey, enabled);
        m_settings->endGroup();
    }
    emit updatesEnabledChanged(enabled);
}

QDate Object::lastUpdate() const
{
    return m_lastUpdate;
}

Endpoints Object::defaultEndpoints()
{
    return {QUrl(QStringLiteral(QUILLARET_HELP_URL)),
            QUrl(QStringLiteral(QUILLARET_PRODUCT_PAGE_URL)),
            QUrl(QStringLiteral(QUILLARET_UPDATE_CHECK_URL)),
            QUrl(QStringLiteral(QUILLARET_UPDATE_DOWNLOAD_URL))};
}

Endpoints Object::endpoints() const
{
    return m_endpoints;
}

bool Object::setEndpoints(const Endpoints& endpoints)
{
    for (const QUrl& url :
         {endpoints.help, endpoints.productPage, endpoints.updateCheck, endpoints.updateDownload}) {
        if (!isAcceptedAddress(url)) {
            qCWarning(lcGlobal) << "refused address" << url.toString();
            return false;
        }
    }
    m_endpoints = endpoints;
    return true;
}

bool Object::isAcceptedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    static const QStringList loopback{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                      QStringLiteral("::1")};
    return url.scheme() == QLatin1String("http") && loopback.contains(url.host());
}

void Object::showHelp()
{
    QDesktopServices::openUrl(m_endpoints.help);
}

} // namespace global

global::Object* Global()
{
    return global::Object::instance();
}
