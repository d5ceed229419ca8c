// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/runguard.h"

#include "global/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace global {

QString generate_key_hash(const QString& key, const QString& salt)
{
    QByteArray data = key.toUtf8();
    data.append(salt.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

QString guardFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isDir() && info.isWritable()) {
        return info.absoluteFilePath();
    }
    return QDir::tempPath();
}

RunGuard::KeyFolder::KeyFolder()
    : m_previous(qgetenv("TMPDIR")), m_wasSet(qEnvironmentVariableIsSet("TMPDIR"))
{
    // Qt reads the folder from TMPDIR whenever it names a key file.
    m_active = qputenv("TMPDIR", QFile::encodeName(guardFolder()));
}

void RunGuard::KeyFolder::restore()
{
    if (!m_active) {
        return;
    }
    m_active = false;
    if (m_wasSet) {
        qputenv("TMPDIR", m_previous);
    } else {
        qunsetenv("TMPDIR");
    }
}

RunGuard::RunGuard(const QString& key)
    : m_key(platform::userScopedKey(key)),
      m_memoryLockKey(generate_key_hash(m_key, QStringLiteral("_memoryLockKey"))),
      m_sharedMemoryKey(generate_key_hash(m_key, QStringLiteral("_sharedMemoryKey"))),
      m_sharedMemory(m_sharedMemoryKey),
      m_memoryLock(m_memoryLockKey, 1, QSystemSemaphore::Open)
{
    // Attaching and detaching once removes a segment left behind by a crashed instance
    // (the last detach frees it); a live instance's segment stays.
    m_memoryLock.acquire();
    {
        QSharedMemory fix(m_sharedMemoryKey);
        fix.attach();
    }
    m_memoryLock.release();
    m_keyFolder.restore();
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::isAnotherRunning()
{
    const KeyFolder folder; // create and attach name lock files of their own
    if (m_sharedMemory.isAttached()) {
        return false;
    }
    m_memoryLock.acquire();
    const bool running = m_sharedMemory.attach();
    if (running) {
        m_sharedMemory.detach();
    }
    m_memoryLock.release();
    return running;
}

bool RunGuard::tryToRun()
{
    const KeyFolder folder; // create and attach name lock files of their own
    if (isAnotherRunning()) {
        return false;
    }
    m_memoryLock.acquire();
    const bool created = m_sharedMemory.create(sizeof(quint64));
    m_memoryLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void RunGuard::release()
{
    const KeyFolder folder; // create and attach name lock files of their own
    m_memoryLock.acquire();
    if (m_sharedMemory.isAttached()) {
        m_sharedMemory.detach();
    }
    m_memoryLock.release();
}

} // namespace global
