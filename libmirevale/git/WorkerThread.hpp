#pragma once

#include <functional>
#include <memory>
#include <pthread.h>

namespace mirevale::git {

// A thread that is joined when it goes out of scope, like std::jthread, but
// with a stack sized for the library's work: a call starts one per account,
// and stacks this small are kept by the C library for the next call instead
// of being mapped and unmapped each time.
class WorkerThread {
public:
    static constexpr std::size_t StackSize = 512 * 1024;

    // Throws std::system_error when no thread can be started.
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread();

    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&&) = delete;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    pthread_t thread_{};
    bool joinable_ = false;
};

} // namespace mirevale::git
