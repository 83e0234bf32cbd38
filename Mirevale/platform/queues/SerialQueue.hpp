#pragma once

#include "core/support/TaskQueue.hpp"
#include "platform/queues/BackgroundQueue.hpp"

#include <QString>

namespace mirevale::platform {

// Runs its tasks one at a time, in the order they were queued, on a thread of
// its own: for blocking work that must not overlap itself, such as a provider
// check. Destroying it never waits, so quitting never waits on a provider
// call under way: the running task ends on its own thread (the process may
// end first) and the tasks not started yet are dropped.
class SerialQueue final : public TaskQueue {
public:
    explicit SerialQueue(const QString& name);

    void async(Task task) override;
    void asyncAfter(std::chrono::milliseconds delay, Task task) override;

private:
    // One thread at most, taking the tasks in order.
    BackgroundQueue queue_;
};

} // namespace mirevale::platform
