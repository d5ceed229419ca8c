// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <mutex>
#include <QStringList>
#include <QtGlobal>

// Collects every log line written while it lives, from any thread.
class LogCapture
{
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(mutex());
        // The list is static and shared, so each new capture starts empty.
        lines().clear();
        // The previous handler is restored by the destructor, but handle never forwards to it, so
        // captured messages are not printed meanwhile.
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // This returns a copy taken under the lock, so callers can iterate over it while other threads
    // keep logging.
    QStringList all() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : all()) {
            n += line.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }

private:
    // The message type and context are dropped, and only the text is kept.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().append(message);
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler m_previous = nullptr;
};
