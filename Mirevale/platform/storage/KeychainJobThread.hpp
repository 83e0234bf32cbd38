#pragma once

#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace mirevale::platform {

// The one thread, with its own event loop, on which every keychain job of the
// process runs. QtKeychain queues its jobs in a process-wide executor that
// belongs to the thread where the first job ran and never moves, so the jobs
// must all run on one thread that lives as long as the application object:
// one thread per wrapper would leave the executor behind on a finished thread
// and the next job would never start. The thread stops when the application
// object is destroyed.
class KeychainJobThread {
public:
    // The process's keychain thread, started at the first call. Needs the
    // application object.
    static KeychainJobThread& shared();

    KeychainJobThread(const KeychainJobThread&) = delete;
    KeychainJobThread& operator=(const KeychainJobThread&) = delete;

    // Runs the task on the keychain thread, later. False, and the task is
    // dropped, once the thread has stopped.
    bool post(std::function<void()> task);

    // Whether the caller is the keychain thread itself (where blocking on a
    // job would wait forever).
    bool isCurrentThread() const;

    // Runs `settle` under the lock that await() waits on, then wakes the
    // waiters: how a job hands its outcome to the thread that waits for it.
    void complete(const std::function<void()>& settle);
    // Waits until `done` holds (checked under that lock) or the waits are
    // interrupted; false when interrupted first.
    bool await(const std::function<bool()>& done);
    // Ends every wait, now and later: termination must not wait for the user
    // to answer an unlock prompt. Any thread may call it.
    void interrupt();

private:
    KeychainJobThread();
    ~KeychainJobThread();
    void stop();

    QThread thread_;
    // Lives on the keychain thread; queued tasks run in its context.
    std::unique_ptr<QObject> context_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::mutex waitMutex_;
    std::condition_variable waitChanged_;
    bool interrupted_ = false;
};

} // namespace mirevale::platform
