#include "platform/BackgroundQueue.hpp"

#include <QMetaObject>
#include <QTimer>

namespace mirevale::platform {

BackgroundQueue::BackgroundQueue(int maxThreads)
    : timerContext_(std::make_unique<QObject>()) {
    pool_.setMaxThreadCount(maxThreads);
    timerThread_.setObjectName(QStringLiteral("background-timers"));
    timerContext_->moveToThread(&timerThread_);
    timerThread_.start();
}

BackgroundQueue::~BackgroundQueue() {
    // The context lives on the timer thread, so it is deleted there, as that thread ends.
    timerContext_.release()->deleteLater();
    timerThread_.quit();
    timerThread_.wait();
    pool_.waitForDone();
}

void BackgroundQueue::async(Task task) {
    pool_.start(std::move(task));
}

void BackgroundQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    QObject* context = timerContext_.get();
    QThreadPool* pool = &pool_;
    QMetaObject::invokeMethod(
        context,
        [context, pool, delay, task = std::move(task)]() mutable {
            QTimer::singleShot(delay, context, [pool, task = std::move(task)]() mutable {
                pool->start(std::move(task));
            });
        },
        Qt::QueuedConnection);
}

} // namespace mirevale::platform
