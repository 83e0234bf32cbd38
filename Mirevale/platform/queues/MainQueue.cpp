#include "platform/queues/MainQueue.hpp"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace mirevale::platform {

MainQueue::MainQueue()
    : context_(std::make_unique<QObject>()) {}

MainQueue::~MainQueue() {
    // A task running elsewhere (a load, a keychain read) may hold the last
    // reference at quit: the context is then deleted by the main thread, or
    // left to the end of the process when its event loop has ended.
    if (QThread::currentThread() != context_->thread())
        context_.release()->deleteLater();
}

void MainQueue::async(Task task) {
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void MainQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    QObject* context = context_.get();
    // A timer belongs to the thread that starts it, so it is started on the main thread.
    auto start = [context, delay, task = std::move(task)]() mutable {
        QTimer::singleShot(delay, context, std::move(task));
    };
    if (QThread::currentThread() == context->thread())
        start();
    else
        QMetaObject::invokeMethod(context, std::move(start), Qt::QueuedConnection);
}

} // namespace mirevale::platform
