// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/object.h"

#include "global/buildconfig.h"
#include "global/fileutil.h"
#include "global/logging.h"
#include "global/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLockFile>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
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

// Moves what stands in the way aside, so it is neither waited on nor written into.
void moveAside(const QString& path, const char* why)
{
    const QString aside = path + QStringLiteral(".stale-%1").arg(QCoreApplication::applicationPid());
    qCWarning(lcGlobal).noquote()
        << QStringLiteral("%1 %2: moved to %3").arg(path, QLatin1String(why), aside);
    if (!QFile::rename(path, aside)) {
        removeTree(path);
    }
}

// The settings store. QSettings reads its file and takes its lock as it is made, and would
// wait forever on a FIFO there or on a lock that is a folder; such a file is left alone (the
// store lives in memory then) and such a lock taken over.
QSettings* openStore(QObject* parent)
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/Tamvir/Quillaret.conf");
    const QString lock = path + QStringLiteral(".lock");
    const QFileInfo lockInfo(lock);
    if (lockInfo.exists() || lockInfo.isSymLink()) {
        if (!lockInfo.isFile()) {
            moveAside(lock, "is no lock file");
        } else {
            QLockFile probe(lock);
            if (!probe.tryLock(3000)) {
                moveAside(lock, "was held for too long");
            }
        }
    }
    const QFileInfo info(path);
    // A folder there is only unwritable (the store reports it); a FIFO or device would block.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        qCWarning(lcGlobal).noquote()
            << QStringLiteral("%1 is not a regular file: settings are not kept").arg(path);
        static QTemporaryDir scratch;
        return new QSettings(scratch.filePath(QStringLiteral("Quillaret.conf")),
                             QSettings::IniFormat, parent);
    }
    return new QSettings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"), parent);
}
const QString checkForUpdatesKey = QStringLiteral("checkForUpdates");

} // namespace

Object::Object(QObject* parent) : QObject(parent)
{
    if (s_instance) {
        throw std::bad_alloc();
    }
    s_instance = this;

    m_settings = openStore(this);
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
    // A build without the updater never checks, whatever an older settings file says.
    m_updatesEnabled = m_updatesEnabled && QUILLARET_UPDATER;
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
