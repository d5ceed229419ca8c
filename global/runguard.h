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
//
// Qt names such segments by key files in the temporary folder, and a new file is a new
// segment: a cleaner that empties that folder, or another TMPDIR, would let a second instance
// in. The key files live in the user's runtime folder ($XDG_RUNTIME_DIR), which no cleaner
// touches while the user is logged in, or in the temporary folder where there is none.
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
    // Points Qt's temporary folder at the guard's key folder until restored or gone.
    class KeyFolder
    {
    public:
        KeyFolder();
        ~KeyFolder() { restore(); }
        KeyFolder(const KeyFolder&) = delete;
        KeyFolder& operator=(const KeyFolder&) = delete;
        void restore();

    private:
        QByteArray m_previous;
        bool m_wasSet = false;
        bool m_active = false;
    };

    const QString m_key;
    const QString m_memoryLockKey;
    const QString m_sharedMemoryKey;
    KeyFolder m_keyFolder; // before the two below: they name their key files when made
    QSharedMemory m_sharedMemory;
    QSystemSemaphore m_memoryLock;
};

} // namespace global
