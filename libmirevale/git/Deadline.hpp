#pragma once

#include "domain/Error.hpp"
#include "git/CallStop.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace mirevale::git {

// When a listing must be over: a plain value that every request of the
// listing carries, on whichever thread sends it. It passes at its time, or
// as soon as the call it belongs to is stopped. An empty one never passes.
class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    Deadline() = default;
    // `limit` from now; the failure names the limit.
    static Deadline after(Clock::duration limit) { return Deadline(Clock::now() + limit, limit); }
    // The same, passed too once `stop` says so.
    Deadline stoppedBy(std::shared_ptr<const CallStop> stop) const {
        Deadline stoppable = *this;
        stoppable.stop_ = std::move(stop);
        return stoppable;
    }

    bool isSet() const { return at_.has_value() || stop_; }
    // Whether its call was stopped, asking now; polledStopped() asks at most
    // once every CallStop::PollInterval, for a transfer that looks often.
    bool stopped() const { return stop_ && stop_->stopped(); }
    bool polledStopped() const { return stop_ && stop_->polledStopped(); }
    bool passed(Clock::time_point now = Clock::now()) const {
        return (at_ && now >= *at_) || stopped();
    }
    // The time left, never less than zero; Clock::duration::max() when no
    // time is set.
    Clock::duration left(Clock::time_point now = Clock::now()) const {
        if (stopped())
            return Clock::duration::zero();
        if (!at_)
            return Clock::duration::max();
        return *at_ > now ? *at_ - now : Clock::duration::zero();
    }
    std::optional<Clock::time_point> at() const { return at_; }

    // Waits on `changed` until `ready` holds or the deadline passes, and gives
    // `ready`'s last answer. A stop is not notified: it is looked at every
    // CallStop::PollInterval while waiting.
    template <class Ready>
    bool wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
              Ready ready) const {
        if (!stop_) {
            if (at_)
                return changed.wait_until(lock, *at_, ready);
            changed.wait(lock, ready);
            return true;
        }
        while (!ready()) {
            if (passed())
                return false;
            auto until = Clock::now() + CallStop::PollInterval;
            if (at_)
                until = std::min(until, *at_);
            changed.wait_until(lock, until);
        }
        return true;
    }

    // What a listing that reached its deadline fails with.
    domain::Error error() const {
        if (stopped())
            return domain::Error("call stopped");
        return domain::Error("listing stopped after " + spoken(limit_));
    }

private:
    Deadline(Clock::time_point at, Clock::duration limit)
        : at_(at)
        , limit_(limit) {}

    // "10 minutes", "90 s", "250 ms": the largest unit the limit is a whole number of.
    static std::string spoken(Clock::duration limit) {
        using namespace std::chrono;
        const auto ms = duration_cast<milliseconds>(limit).count();
        if (ms >= 60'000 && ms % 60'000 == 0)
            return std::to_string(ms / 60'000) + (ms == 60'000 ? " minute" : " minutes");
        if (ms % 1000 == 0)
            return std::to_string(ms / 1000) + " s";
        return std::to_string(ms) + " ms";
    }

    std::optional<Clock::time_point> at_;
    Clock::duration limit_{};
    std::shared_ptr<const CallStop> stop_;
};

} // namespace mirevale::git
