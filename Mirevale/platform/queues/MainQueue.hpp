#pragma once

#include "core/support/TaskQueue.hpp"

#include <QObject>
#include <memory>

namespace mirevale::platform {

// The main thread's event loop. Build it on the main thread; tasks run there
// while the event loop spins, and tasks still queued when it is destroyed are
// dropped. It may be destroyed on any thread.
class MainQueue final : public TaskQueue {
public:
    MainQueue();
    ~MainQueue() override;

    void async(Task task) override;
    void asyncAfter(std::chrono::milliseconds delay, Task task) override;

private:
    std::unique_ptr<QObject> context_;
};

} // namespace mirevale::platform
