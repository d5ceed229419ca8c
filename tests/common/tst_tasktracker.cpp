// SPDX-License-Identifier: AGPL-3.0-or-later
#include "common/tasktracker.h"
#include "tests/common/watchdog.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <vector>

// This lets QFETCH carry the expected run order as a column.
Q_DECLARE_METATYPE(std::vector<int>)

class TaskTrackerTest : public QObject
{
    Q_OBJECT
private slots:
    void throwingTaskDoesNotHangTheOwner();
    void queuedTasksDoNothingAfterClose();
    void serialQueue_data();
    void serialQueue();
};

void TaskTrackerTest::throwingTaskDoesNotHangTheOwner()
{
    std::atomic<bool> ran{false};
    {
        // The tracker lives in the inner block, so its destruction after closeAndWait is also
        // exercised.
        quillaret::TaskTracker tracker;
        tracker.start([&ran] {
            ran = true;
            throw std::runtime_error("out of memory, say");
        });
        const Watchdog watchdog("the throwing task or the owner's wait for it");
        // Draining the pool makes sure the task has run, and thrown, before ran is checked.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(ran);
        tracker.closeAndWait(); // would wait for ever if the task never left
    }
}

void TaskTrackerTest::queuedTasksDoNothingAfterClose()
{
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    quillaret::TaskTracker tracker;
    // With a single pool thread, the five later tasks have to wait behind the blocked first one.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    std::atomic<bool> release{false};
    tracker.start([&] {
        started = true;
        while (!release) {
            QThread::msleep(1);
        }
        ++ran;
    });
    // The first task must be holding the only thread before the others are queued.
    QVERIFY(QTest::qWaitFor([&] { return started.load(); }, 5000));
    // Queued behind the running one on the single pool thread.
    for (int i = 0; i < 5; ++i) {
        tracker.start([&ran] { ++ran; });
    }
    // The tracker is closed before the first task is released, so the queued tasks have not
    // started. The expected count of 1 shows that they never ran their bodies.
    tracker.close();
    release = true;
    const Watchdog watchdog("closing a tracker with queued tasks");
    tracker.closeAndWait();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(ran.load(), 1);
    // The thread count is restored so later tests get a normal pool.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

void TaskTrackerTest::serialQueue_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::vector<int>>("expected");
    QTest::newRow("every job, in order") << int(quillaret::SerialQueue::Keep)
                                         << std::vector<int>{0, 1, 2, 3, 4};
    // For kind 7, job 0 runs while jobs 1 to 4 wait. Each newer job of the same kind replaces the
    // older waiting one, so only 4 remains, giving {0, 4}.
    QTest::newRow("the newest waiting job of a kind") << 7 << std::vector<int>{0, 4};
}

// Jobs posted while the first runs wait in the queue, not on a pool thread: another task
// still gets the pool's second thread; then they run one at a time, in the order posted.
void TaskTrackerTest::serialQueue()
{
    QFETCH(int, kind);
    QFETCH(std::vector<int>, expected);
    // Two threads leave one for the serial queue and one for the other task.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    const Watchdog watchdog("the serial queue");
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> release{false};
    quillaret::TaskTracker tracker;
    quillaret::SerialQueue queue(tracker);
    for (int i = 0; i < 5; ++i) {
        queue.post([&, i] {
            // The counter catches any moment when two jobs run at once.
            overlapped = overlapped || ++running > 1;
            // Only job 0 blocks until it is released, and the other jobs are posted meanwhile.
            while (i == 0 && !release) {
                QThread::msleep(1);
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ran.push_back(i);
            }
            --running;
        }, kind);
    }
    std::atomic<bool> other{false};
    // This task has to finish while job 0 still holds its thread, which shows the waiting jobs do
    // not occupy the second thread.
    tracker.start([&other] { other = true; });
    QVERIFY(QTest::qWaitFor([&] { return other.load(); }, 20000));
    release = true;
    // The wait lasts until as many jobs have run as the row expects.
    QVERIFY(QTest::qWaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return ran.size() == expected.size();
    }, 20000));
    tracker.closeAndWait();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(ran, expected);
    QVERIFY(!overlapped);
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

QTEST_GUILESS_MAIN(TaskTrackerTest)
#include "tst_tasktracker.moc"
