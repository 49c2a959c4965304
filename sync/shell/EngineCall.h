#pragma once

#include <QMetaObject>
#include <QPointer>

#include <utility>

// Queues `work` to the thread that `target` lives on, from any thread. Nothing runs when there is no target,
// or when it is gone by the time the work comes up. The window and its pages post their database work to
// the engine this way (its thread owns both connections), and the engine's answers come back the same way.
template <typename T, typename F> void queueOn(const QPointer<T>& target, F work) {
    if (!target)
        return;
    QMetaObject::invokeMethod(
        target.data(),
        [target, work = std::move(work)]() mutable {
            if (target)
                work(*target);
        },
        Qt::QueuedConnection);
}
