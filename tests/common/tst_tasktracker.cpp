// SPDX-License-Identifier: AGPL-3.0-or-later
#include "common/tasktracker.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <stdexcept>

class TaskTrackerTest : public QObject
{
    Q_OBJECT
private slots:
    void throwingTaskDoesNotHangTheOwner();
    void queuedTasksDoNothingAfterClose();
};

void TaskTrackerTest::throwingTaskDoesNotHangTheOwner()
{
    std::atomic<bool> ran{false};
    {
        quillaret::TaskTracker tracker;
        tracker.start([&ran] {
            ran = true;
            throw std::runtime_error("out of memory, say");
        });
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(ran);
        QElapsedTimer timer;
        timer.start();
        tracker.closeAndWait(); // would wait for ever if the task never left
        QVERIFY(timer.elapsed() < 5000);
    }
}

void TaskTrackerTest::queuedTasksDoNothingAfterClose()
{
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    quillaret::TaskTracker tracker;
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    std::atomic<bool> release{false};
    tracker.start([&] {
        started = true;
        while (!release) {
            QThread::msleep(1);
        }
        ++ran;
    });
    QVERIFY(QTest::qWaitFor([&] { return started.load(); }, 5000));
    // Queued behind the running one on the single pool thread.
    for (int i = 0; i < 5; ++i) {
        tracker.start([&ran] { ++ran; });
    }
    tracker.close();
    release = true;
    tracker.closeAndWait();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(ran.load(), 1);
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

QTEST_GUILESS_MAIN(TaskTrackerTest)
#include "tst_tasktracker.moc"
