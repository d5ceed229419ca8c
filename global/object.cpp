// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/object.h"

#include "global/buildconfig.h"
#include "global/logging.h"
#include "global/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QQmlEngine>
#include <QSettings>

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
const QString checkForUpdatesKey = QStringLiteral("checkForUpdates");

} // namespace

Object::Object(QObject* parent) : QObject(parent)
{
    if (s_instance) {
        throw std::bad_alloc();
    }
    s_instance = this;

    m_settings = new QSettings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"), this);
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_endpoints = defaultEndpoints();
    m_resourcePath = platform::resourcePath(QCoreApplication::applicationDirPath());

    // A store that cannot be read, or holds values of the wrong kind, leaves the defaults.
    m_settings->beginGroup(settingsGroup);
    const QVariant updatesEnabled = m_settings->value(checkForUpdatesKey);
    if (updatesEnabled.canConvert<bool>()) {
        m_updatesEnabled = updatesEnabled.toBool();
    }
    m_settings->endGroup();
}

Object::~Object() = default;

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

Endpoints Object::endpoints() const
{
    return m_endpoints;
}

bool Object::setEndpoints(const Endpoints& endpoints)
{
    if (!acceptedEndpoints(endpoints)) {
        return false;
    }
    m_endpoints = endpoints;
    return true;
}

void Object::showHelp()
{
    QDesktopServices::openUrl(m_endpoints.help);
}

void Object::checkForUpdates()
{
    emit updateCheckRequested();
}

} // namespace global

global::Object* Global()
{
    return global::Object::instance();
}
