#include "testing/ManualQueue.hpp"

#include <algorithm>

namespace mirevale::testing {

void ManualQueue::async(Task task) {
    asyncAfter(std::chrono::milliseconds(0), std::move(task));
}

void ManualQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(
        {now_ + std::max(delay, std::chrono::milliseconds(0)), nextSequence_++, std::move(task)});
}

std::chrono::milliseconds ManualQueue::now() const {
    const std::lock_guard lock(mutex_);
    return now_;
}

std::size_t ManualQueue::pendingCount() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

bool ManualQueue::takeNext(std::chrono::milliseconds limit, Task& task) {
    const std::lock_guard lock(mutex_);
    const auto earliest =
        std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
    if (earliest == entries_.end() || earliest->due > limit)
        return false;
    now_ = std::max(now_, earliest->due);
    task = std::move(earliest->task);
    entries_.erase(earliest);
    return true;
}

std::size_t ManualQueue::runDue() {
    std::size_t ran = 0;
    Task task;
    while (takeNext(now(), task)) {
        task(); // outside the lock: tasks may add tasks
        ++ran;
    }
    return ran;
}

bool ManualQueue::runNext() {
    Task task;
    if (!takeNext(now(), task))
        return false;
    task();
    return true;
}

std::size_t ManualQueue::advance(std::chrono::milliseconds by) {
    const auto target = now() + by;
    std::size_t ran = 0;
    Task task;
    while (takeNext(target, task)) {
        task();
        ++ran;
    }
    const std::lock_guard lock(mutex_);
    now_ = std::max(now_, target);
    return ran;
}

std::size_t ManualQueue::runAll() {
    std::size_t ran = 0;
    Task task;
    while (takeNext(std::chrono::milliseconds::max(), task)) {
        task();
        ++ran;
    }
    return ran;
}

std::size_t ManualQueue::discardAll() {
    std::vector<Entry> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(entries_);
    }
    // Destroyed outside the lock: a task's captures may add to the queue.
    return dropped.size();
}

} // namespace mirevale::testing
