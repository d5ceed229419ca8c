// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace quillaret {

// Runs an object's member work on the global pool and lets the object's destructor close
// the door: queued tasks then do nothing, running ones are waited for. The gate is shared
// with the tasks, so it outlives the object that owns the tracker. It uses the standard
// primitives, which ThreadSanitizer sees through even though Qt is not built with it.
class TaskTracker
{
    struct Gate;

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
            // Left even when the work throws (the pool swallows exceptions): a count that
            // never falls would leave the owner's destructor waiting for ever.
            const Leave leave{gate.get()};
            work();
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
        std::shared_ptr<Gate> m_gate; // leaves the gate when the last copy goes
    };
    Ticket enter()
    {
        Ticket ticket;
        if (m_gate->enter()) {
            ticket.m_gate = std::shared_ptr<Gate>(m_gate.get(), [gate = m_gate](Gate*) { gate->leave(); });
        }
        return ticket;
    }

    // No new task starts after this; running ones go on.
    void close() { m_gate->close(false); }
    void closeAndWait() { m_gate->close(true); }

private:
    struct Leave
    {
        Gate* gate;
        ~Leave() { gate->leave(); }
    };

    struct Gate
    {
        std::mutex mutex;
        std::condition_variable idle;
        bool open = true;
        int running = 0;

        bool enter()
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (open) {
                ++running;
            }
            return open;
        }
        void leave()
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0) {
                idle.notify_all();
            }
        }
        void close(bool wait)
        {
            std::unique_lock<std::mutex> lock(mutex);
            open = false;
            if (wait) {
                idle.wait(lock, [this] { return running == 0; });
            }
        }
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

// An object's jobs, one after another, on the tracker's pool: the next job is handed to the
// pool only when the previous one has finished, so no pool thread waits for its turn (the
// pool has only as many threads as cores). A job posted with a kind replaces the job of that
// kind still waiting: only the newest request of a kind is worth running.
class SerialQueue
{
public:
    explicit SerialQueue(TaskTracker& tracker) : m_tracker(tracker) {}
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    static constexpr int Keep = -1; // a kind that replaces nothing

    void post(std::function<void()> work, int kind = Keep)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (kind != Keep) {
            for (auto it = m_waiting.begin(); it != m_waiting.end();) {
                it = it->first == kind ? m_waiting.erase(it) : it + 1;
            }
        }
        m_waiting.emplace_back(kind, std::move(work));
        if (!m_busy) {
            m_busy = true;
            startNext();
        }
    }

private:
    // Runs as the job's last step, even when it throws. A job dropped by a closed tracker
    // never gets here: the queue then stays busy, and nothing runs any more anyway.
    struct Next
    {
        SerialQueue* queue;
        ~Next()
        {
            std::lock_guard<std::mutex> lock(queue->m_mutex);
            if (queue->m_waiting.empty()) {
                queue->m_busy = false;
            } else {
                queue->startNext();
            }
        }
    };

    void startNext() // under m_mutex, with a job waiting
    {
        std::function<void()> work = std::move(m_waiting.front().second);
        m_waiting.pop_front();
        m_tracker.start([this, work = std::move(work)] {
            const Next next{this};
            work();
        });
    }

    TaskTracker& m_tracker;
    std::mutex m_mutex;
    std::deque<std::pair<int, std::function<void()>>> m_waiting;
    bool m_busy = false;
};

} // namespace quillaret
