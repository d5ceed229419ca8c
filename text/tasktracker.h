// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace text {

// Runs an object's work on the global pool and lets the object close the door behind it:
// tasks still queued then do nothing, and closeAndWait() waits for the running ones.
// The gate is shared with the tasks, so it outlives the object that owns the tracker. It
// uses the standard primitives, which ThreadSanitizer sees through even when Qt is not built
// with it.
class TaskTracker
{
public:
    TaskTracker() = default;
    TaskTracker(const TaskTracker&) = delete;
    TaskTracker& operator=(const TaskTracker&) = delete;
    ~TaskTracker() { closeAndWait(); }

    template <typename F> void start(F&& work)
    {
        auto gate = m_gate;
        QtConcurrent::run([gate, work = std::forward<F>(work)]() mutable {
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
        std::mutex mutex;
        std::condition_variable idle;
        bool open = true;
        int running = 0;

        bool enter()
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (open) {
                ++running;
            }
            return open;
        }
        void leave()
        {
            std::unique_lock<std::mutex> lock(mutex);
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

} // namespace text
