#pragma once

#include "core/support/TaskQueue.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace mirevale::testing {

// A queue for tests: nothing runs until the test says so, and time is virtual,
// so delayed work is tested without waiting. Tasks may be added from any
// thread; they run on the thread that drives the queue, earliest due first and
// in the order they were added when due together.
class ManualQueue final : public TaskQueue {
public:
    void async(Task task) override;
    void asyncAfter(std::chrono::milliseconds delay, Task task) override;

    // Virtual time since the queue was made.
    std::chrono::milliseconds now() const;
    std::size_t pendingCount() const;

    // Runs every task due by now, including those that due tasks add; returns how many ran.
    std::size_t runDue();
    // Runs the first task due by now, one turn of the queue; false when none is due.
    bool runNext();
    // Moves time forward, running each task when its due time is reached.
    std::size_t advance(std::chrono::milliseconds by);
    // Runs until nothing is left, moving time to each task's due time.
    std::size_t runAll();
    // Drops every task unrun; returns how many. A task left waiting may hold
    // what holds this queue, so fixtures drop them when they end.
    std::size_t discardAll();

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::uint64_t sequence;
        Task task;
    };
    // Takes the earliest task due by `limit`, moving time to its due time.
    bool takeNext(std::chrono::milliseconds limit, Task& task);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::chrono::milliseconds now_{0};
    std::uint64_t nextSequence_ = 0;
};

} // namespace mirevale::testing
