#include "platform/queues/BackgroundQueue.hpp"

#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>

namespace mirevale::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a thread without work waits for more before it ends.
constexpr std::chrono::seconds idleExpiry{30};

} // namespace

// Shared by the queue and each of its threads, so a thread that outlives the
// queue still has what it waits on. Tasks are run and destroyed outside the
// lock: destroying one may destroy the queue itself.
struct BackgroundQueue::State {
    State(int maxThreads, std::string threadName)
        : maxThreads(maxThreads > 0 ? maxThreads : 1)
        , threadName(std::move(threadName)) {}

    std::mutex mutex;
    std::condition_variable workAdded;
    std::condition_variable delaysChanged;
    std::deque<Task> ready;
    // Equal due times keep the order they were added in.
    std::multimap<Clock::time_point, Task> delayed;
    const int maxThreads;
    const std::string threadName;
    int threads = 0;
    int idle = 0;
    bool stopped = false;

    // Needs mutex. Starts a thread when the ready tasks outnumber the idle
    // threads and there is room, else wakes one.
    void addReady(const std::shared_ptr<State>& self, Task task) {
        ready.push_back(std::move(task));
        if (std::ssize(ready) > idle && threads < maxThreads) {
            std::thread(runWorker, self).detach();
            ++threads;
        } else {
            workAdded.notify_one();
        }
    }

    static void runWorker(std::shared_ptr<State> state) {
        pthread_setname_np(pthread_self(), state->threadName.substr(0, 15).c_str());
        std::unique_lock lock(state->mutex);
        for (;;) {
            ++state->idle;
            const bool woken = state->workAdded.wait_for(
                lock, idleExpiry, [&] { return state->stopped || !state->ready.empty(); });
            --state->idle;
            if (!woken || state->stopped) {
                --state->threads;
                return;
            }
            Task task = std::move(state->ready.front());
            state->ready.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    static void runTimer(std::shared_ptr<State> state, std::string name) {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        std::unique_lock lock(state->mutex);
        while (!state->stopped) {
            if (state->delayed.empty()) {
                state->delaysChanged.wait(lock);
                continue;
            }
            const auto due = state->delayed.begin()->first;
            if (Clock::now() < due) {
                state->delaysChanged.wait_until(lock, due);
                continue;
            }
            const auto now = Clock::now();
            while (!state->delayed.empty() && state->delayed.begin()->first <= now) {
                auto node = state->delayed.extract(state->delayed.begin());
                state->addReady(state, std::move(node.mapped()));
            }
        }
    }
};

BackgroundQueue::BackgroundQueue(int maxThreads, std::string threadName,
                                 std::string timerThreadName)
    : state_(std::make_shared<State>(maxThreads, std::move(threadName))) {
    std::thread(State::runTimer, state_, std::move(timerThreadName)).detach();
}

BackgroundQueue::~BackgroundQueue() {
    std::deque<Task> ready;
    std::multimap<Clock::time_point, Task> delayed;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        ready.swap(state_->ready);
        delayed.swap(state_->delayed);
    }
    state_->workAdded.notify_all();
    state_->delaysChanged.notify_all();
    // The dropped tasks are released here, outside the lock.
}

void BackgroundQueue::async(Task task) {
    const std::lock_guard lock(state_->mutex);
    state_->addReady(state_, std::move(task));
}

void BackgroundQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    const auto due = Clock::now() + delay;
    const std::lock_guard lock(state_->mutex);
    const auto added = state_->delayed.emplace(due, std::move(task));
    if (added == state_->delayed.begin())
        state_->delaysChanged.notify_one();
}

} // namespace mirevale::platform
