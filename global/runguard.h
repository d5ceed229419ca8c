// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>

namespace global {

// SHA-1 of key followed by salt, as 40 lower-case hex digits.
QString generate_key_hash(const QString& key, const QString& salt);

// Lets one instance of the program run per user and settings file: the first holds an
// exclusive lock (flock) on a small file beside the settings file for its whole life, a later
// one finds it taken and gives up. The kernel drops the lock when the process ends, however
// it ends, so nothing stale is ever left to clean; and since the lock lies beside the settings
// file, every two starts that would share that file meet, whatever their runtime or temporary
// folders.
class RunGuard
{
public:
    // settingsFile: the store the instance will use; by default the program's own.
    explicit RunGuard(const QString& key, const QString& settingsFile = defaultSettingsFile());
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    bool isAnotherRunning();
    bool tryToRun();
    void release();

    QString key() const { return m_key; }
    QString lockFile() const { return m_lockFile; }
    static QString defaultSettingsFile();

private:
    const QString m_key;
    QString m_lockFile;
    int m_fd = -1;
};

} // namespace global
