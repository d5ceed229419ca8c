// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

namespace global {

// SHA-1 of key followed by salt, as 40 lower-case hex digits.
QString generate_key_hash(const QString& key, const QString& salt);

// Lets one instance of the program run at a time: the first holds a small shared-memory
// segment for its whole life, a later one finds it and gives up.
class RunGuard
{
public:
    explicit RunGuard(const QString& key);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    bool isAnotherRunning();
    bool tryToRun();
    void release();

    QString key() const { return m_key; }

private:
    const QString m_key;
    const QString m_memoryLockKey;
    const QString m_sharedMemoryKey;
    QSharedMemory m_sharedMemory;
    QSystemSemaphore m_memoryLock;
};

} // namespace global
