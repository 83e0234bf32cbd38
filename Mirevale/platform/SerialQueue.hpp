#pragma once

#include "core/TaskQueue.hpp"

#include <QThread>
#include <atomic>
#include <memory>

namespace mirevale::platform {

// One thread of its own that runs its tasks one after the other, in the order
// they were queued: for blocking work that must not overlap itself. Keep it as
// long as the program runs; destroying it waits for the running task.
class SerialQueue final : public TaskQueue {
public:
    explicit SerialQueue(const QString& name);
    ~SerialQueue() override; // waits for the running task; drops those still queued

    void async(Task task) override;
    void asyncAfter(std::chrono::milliseconds delay, Task task) override;

private:
    // Wraps a task so that it does nothing once the queue is being destroyed.
    Task guarded(Task task) const;

    std::shared_ptr<std::atomic<bool>> stopped_;
    QThread thread_;
    std::unique_ptr<QObject> context_;
};

} // namespace mirevale::platform
