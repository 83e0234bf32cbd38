#pragma once

#include <condition_variable>
#include <mutex>

namespace mirevale::testing {

// Holds the threads that wait on it until the test opens it: a loopback
// server's answers, or a queue's tasks, kept back while a test looks at the
// state in between.
class Gate {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace mirevale::testing
