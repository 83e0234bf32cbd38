#pragma once

#include <chrono>
#include <functional>

namespace mirevale {

// Where one-shot work runs: the main thread's event loop, the background pool,
// or a queue a test drives by hand.
class TaskQueue {
public:
    using Task = std::function<void()>;

    virtual ~TaskQueue() = default;

    // Runs the task on this queue after the current work; may be called from any thread.
    virtual void async(Task task) = 0;
    // Runs the task on this queue once the delay has passed; may be called from any thread.
    virtual void asyncAfter(std::chrono::milliseconds delay, Task task) = 0;
};

} // namespace mirevale
