#pragma once

#include "core/support/TaskQueue.hpp"

#include <memory>
#include <string>

namespace mirevale::platform {

// The background pool for result loads. A load blocks its thread until the
// provider library answers (tens of seconds at worst), so the pool is its own
// and roomier than the machine's core count; delays are timed on a thread of
// their own so that a busy main thread never holds a load back.
//
// Destroying the queue never waits: a task that is running ends on its own
// thread (the process may end first), tasks not started yet and delayed ones
// are dropped. It may therefore be destroyed anywhere, also by its own last
// task releasing it; its threads keep only the shared state they work from.
class BackgroundQueue final : public TaskQueue {
public:
    // Threads are named for debuggers and `top -H` (at most 15 characters).
    explicit BackgroundQueue(int maxThreads = 16, std::string threadName = "background",
                             std::string timerThreadName = "bg-delays");
    ~BackgroundQueue() override;
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    void async(Task task) override;
    void asyncAfter(std::chrono::milliseconds delay, Task task) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace mirevale::platform
