#include "platform/storage/KeychainJobThread.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace mirevale::platform {

KeychainJobThread& KeychainJobThread::shared() {
    static KeychainJobThread instance;
    return instance;
}

KeychainJobThread::KeychainJobThread()
    : context_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("keychain"));
    context_->moveToThread(&thread_);
    if (QCoreApplication::instance() == nullptr) {
        // No event loop can run without the application object.
        stopped_ = true;
        return;
    }
    thread_.start();
    qAddPostRoutine([] { shared().stop(); });
}

KeychainJobThread::~KeychainJobThread() {
    stop();
}

void KeychainJobThread::stop() {
    {
        const std::lock_guard lock(mutex_);
        if (stopped_ && !thread_.isRunning())
            return;
        stopped_ = true;
    }
    thread_.quit();
    thread_.wait();
}

bool KeychainJobThread::post(std::function<void()> task) {
    const std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    return QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void KeychainJobThread::complete(const std::function<void()>& settle) {
    {
        const std::lock_guard lock(waitMutex_);
        settle();
    }
    waitChanged_.notify_all();
}

bool KeychainJobThread::await(const std::function<bool()>& done) {
    std::unique_lock lock(waitMutex_);
    waitChanged_.wait(lock, [&] { return done() || interrupted_; });
    return done();
}

void KeychainJobThread::interrupt() {
    {
        const std::lock_guard lock(waitMutex_);
        interrupted_ = true;
    }
    waitChanged_.notify_all();
}

bool KeychainJobThread::isCurrentThread() const {
    return QThread::currentThread() == &thread_;
}

} // namespace mirevale::platform
