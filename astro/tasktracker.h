// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <utility>

namespace astro {

// Runs an object's member work on the global pool and lets the object's destructor close
// the door: queued tasks then do nothing, running ones are waited for.
class TaskTracker
{
public:
    TaskTracker() = default;
    TaskTracker(const TaskTracker&) = delete;
    TaskTracker& operator=(const TaskTracker&) = delete;
    ~TaskTracker() { closeAndWait(); }

    template <typename F>
    void start(F&& work)
    {
        auto gate = m_gate;
        QtConcurrent::run([gate, work = std::forward<F>(work)]() mutable {
            if (!gate->enter()) {
                return;
            }
            work();
            gate->leave();
        });
    }

    // Holds the door open for work that is not one of this tracker's tasks (another object's
    // task using this object); closeAndWait waits for it too. Empty when already closed.
    class Ticket
    {
    public:
        Ticket() = default;
        explicit operator bool() const { return bool(m_gate); }

    private:
        friend class TaskTracker;
        std::shared_ptr<void> m_gate; // leaves the gate when the last copy goes
    };
    Ticket enter()
    {
        Ticket ticket;
        if (m_gate->enter()) {
            auto gate = m_gate;
            ticket.m_gate = std::shared_ptr<void>(gate.get(), [gate](void*) { gate->leave(); });
        }
        return ticket;
    }

    // No new task starts after this; running ones go on.
    void close() { m_gate->close(false); }
    void closeAndWait() { m_gate->close(true); }
    int running() const { return m_gate->count(); }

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
            if (!open) {
                return false;
            }
            ++running;
            return true;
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
        int count()
        {
            QMutexLocker lock(&mutex);
            return running;
        }
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

} // namespace astro
