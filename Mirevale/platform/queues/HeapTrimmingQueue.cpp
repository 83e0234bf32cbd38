#include "platform/queues/HeapTrimmingQueue.hpp"

#include <utility>

namespace mirevale::platform {

HeapTrimmingQueue::HeapTrimmingQueue(std::shared_ptr<TaskQueue> queue,
                                     std::function<void()> drained)
    : queue_(std::move(queue))
    , state_(std::make_shared<State>(std::move(drained))) {}

void HeapTrimmingQueue::async(Task task) {
    queue_->async(wrap(std::move(task)));
}

void HeapTrimmingQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    queue_->asyncAfter(delay, wrap(std::move(task)));
}

TaskQueue::Task HeapTrimmingQueue::wrap(Task task) {
    state_->inFlight.fetch_add(1);
    // Shared, so that a task the queue drops unrun still leaves the count.
    struct Counted {
        Counted(std::shared_ptr<State> state, Task task)
            : state(std::move(state))
            , task(std::move(task)) {}
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        ~Counted() {
            // What the task held is freed before the heaps are trimmed.
            task = nullptr;
            if (state->inFlight.fetch_sub(1) == 1 && state->drained)
                state->drained();
        }
        std::shared_ptr<State> state;
        Task task;
    };
    auto counted = std::make_shared<Counted>(state_, std::move(task));
    return [counted = std::move(counted)] { std::exchange(counted->task, nullptr)(); };
}

} // namespace mirevale::platform
