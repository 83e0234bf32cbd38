#pragma once

#include "core/TaskQueue.hpp"

#include <QThread>
#include <QThreadPool>
#include <memory>

namespace mirevale::platform {

// The background pool for result loads. A load blocks its thread until the
// provider library answers (tens of seconds at worst), so the pool is its own
// and roomier than the machine's core count; delays are timed on a thread of
// their own so that a busy main thread never holds a load back.
class BackgroundQueue final : public TaskQueue {
public:
    explicit BackgroundQueue(int maxThreads = 16);
    ~BackgroundQueue() override; // waits for running tasks; drops tasks still delayed

    void async(Task task) override;
    void asyncAfter(std::chrono::milliseconds delay, Task task) override;

private:
    QThreadPool pool_;
    QThread timerThread_;
    std::unique_ptr<QObject> timerContext_;
};

} // namespace mirevale::platform
