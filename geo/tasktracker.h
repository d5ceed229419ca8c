// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <utility>

namespace geo {

// Starts an object's work on the global pool and lets the object close the door behind it:
// once closed, tasks still queued do nothing, and closeAndWait() returns when the running
// ones are done. The gate is shared, so a queued task may outlive the object safely.
class TaskTracker
{
public:
    TaskTracker() = default;
    TaskTracker(const TaskTracker&) = delete;
    TaskTracker& operator=(const TaskTracker&) = delete;
    ~TaskTracker() { closeAndWait(); }

    template <typename F> void start(F&& work)
    {
        QtConcurrent::run([gate = m_gate, work = std::forward<F>(work)]() mutable {
            if (gate->enter()) {
                work();
                gate->leave();
            }
        });
    }

    void close() { m_gate->close(false); }
    void closeAndWait() { m_gate->close(true); }

private:
    struct Gate
    {
        QMutex mutex;
        QWaitCondition idle;
        bool open = true;
        int running = 0;

        bool enter()
        {
            QMutexLocker lock(&mutex);
            if (open) {
                ++running;
            }
            return open;
        }
        void leave()
        {
            QMutexLocker lock(&mutex);
            if (--running == 0) {
                idle.wakeAll();
            }
        }
        void close(bool wait)
        {
            QMutexLocker lock(&mutex);
            open = false;
            while (wait && running > 0) {
                idle.wait(&mutex);
            }
        }
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

} // namespace geo
