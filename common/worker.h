// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "common/tasktracker.h"

#include <QCoreApplication>
#include <QObject>
#include <QQmlEngine>

#include <atomic>

namespace quillaret {

// The life of an object's background work, the same for every object that has some.

// On quit nobody is left to see the work: the owner's stop flag rises and its queued tasks do
// nothing, so a running search ends early and nothing keeps the process (and its lock) alive.
inline void stopOnQuit(QObject* owner, TaskTracker& tasks, std::atomic<bool>& stop)
{
    if (auto* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, owner, [&tasks, &stop] {
            stop = true;
            tasks.close();
        });
    }
}

// For the owner's destructor, before its members go: no task starts, running ones are told to
// stop and are waited for.
inline void stopAndWait(TaskTracker& tasks, std::atomic<bool>& stop)
{
    stop = true;
    tasks.closeAndWait();
}

// Hands a result made on a pool thread to its receivers on the GUI thread: it moves there
// before the emit (a queued receiver gets a live object on its own thread), and QML's collector
// frees it once JavaScript lets go. A C++ receiver deletes what it receives.
template <typename T>
T* handOverToQml(T* object)
{
    if (auto* app = QCoreApplication::instance()) {
        object->moveToThread(app->thread());
    }
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

} // namespace quillaret
