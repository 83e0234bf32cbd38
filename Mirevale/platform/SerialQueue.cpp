#include "platform/SerialQueue.hpp"

#include <QMetaObject>
#include <QTimer>

namespace mirevale::platform {

SerialQueue::SerialQueue(const QString& name)
    : stopped_(std::make_shared<std::atomic<bool>>(false))
    , context_(std::make_unique<QObject>()) {
    thread_.setObjectName(name);
    context_->moveToThread(&thread_);
    thread_.start();
}

SerialQueue::~SerialQueue() {
    // Tasks already posted would still run before the thread's loop ends.
    *stopped_ = true;
    // The context lives on the queue's thread, so it is deleted there, as that thread ends.
    context_.release()->deleteLater();
    thread_.quit();
    thread_.wait();
}

TaskQueue::Task SerialQueue::guarded(Task task) const {
    return [stopped = stopped_, task = std::move(task)] {
        if (!*stopped)
            task();
    };
}

void SerialQueue::async(Task task) {
    // Events posted to one object are delivered in the order they were posted.
    QMetaObject::invokeMethod(context_.get(), guarded(std::move(task)), Qt::QueuedConnection);
}

void SerialQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    QObject* context = context_.get();
    QMetaObject::invokeMethod(
        context,
        [context, delay, task = guarded(std::move(task))]() mutable {
            QTimer::singleShot(delay, context, std::move(task));
        },
        Qt::QueuedConnection);
}

} // namespace mirevale::platform
