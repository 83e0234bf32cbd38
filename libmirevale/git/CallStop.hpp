#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <utility>

namespace mirevale::git {

// Whether the caller of a list call still wants its answer, asked from any of
// the call's threads: before each request, while a request waits for room and
// while a transfer runs. Once it says stop, it stays stopped.
class CallStop {
public:
    using Clock = std::chrono::steady_clock;
    // How often a transfer under way or a wait asks, at most.
    static constexpr std::chrono::milliseconds PollInterval{20};

    explicit CallStop(std::function<bool()> shouldStop)
        : shouldStop_(std::move(shouldStop)) {}

    // Asks the caller now, unless it already said stop: before a request goes
    // out, so none leaves once the caller has said so.
    bool stopped() const {
        if (stopped_.load(std::memory_order_acquire))
            return true;
        lastAsked_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        if (shouldStop_ && shouldStop_())
            stopped_.store(true, std::memory_order_release);
        return stopped_.load(std::memory_order_acquire);
    }

    // The same, asking the caller about once every PollInterval however many
    // threads look, so that transfers under way can look often.
    bool polledStopped() const {
        if (stopped_.load(std::memory_order_acquire))
            return true;
        const auto now = Clock::now().time_since_epoch().count();
        auto last = lastAsked_.load(std::memory_order_relaxed);
        const auto interval = std::chrono::duration_cast<Clock::duration>(PollInterval).count();
        if (now - last < interval ||
            !lastAsked_.compare_exchange_strong(last, now, std::memory_order_relaxed))
            return false;
        return stopped();
    }

private:
    std::function<bool()> shouldStop_;
    mutable std::atomic<bool> stopped_{false};
    mutable std::atomic<Clock::rep> lastAsked_{std::numeric_limits<Clock::rep>::min() / 2};
};

} // namespace mirevale::git
