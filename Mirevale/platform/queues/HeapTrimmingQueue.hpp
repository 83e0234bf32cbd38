#pragma once

#include "core/support/TaskQueue.hpp"

#include <atomic>
#include <functional>
#include <memory>

namespace mirevale::platform {

// Runs its tasks on another queue and, each time the last task in flight has
// run and been destroyed, calls `drained` on that task's thread. The
// application's loads run here so that the memory a load used on its way
// (the library's pages, its answer, the decoding) goes back to the system
// once the list is built, instead of staying in the heaps all day.
class HeapTrimmingQueue final : public TaskQueue {
public:
    HeapTrimmingQueue(std::shared_ptr<TaskQueue> queue, std::function<void()> drained);

    void async(Task task) override;
    void asyncAfter(std::chrono::milliseconds delay, Task task) override;

private:
    struct State {
        explicit State(std::function<void()> drained)
            : drained(std::move(drained)) {}
        std::atomic<int> inFlight{0};
        const std::function<void()> drained;
    };
    Task wrap(Task task);

    std::shared_ptr<TaskQueue> queue_;
    std::shared_ptr<State> state_;
};

} // namespace mirevale::platform
