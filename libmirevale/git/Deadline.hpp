#pragma once

#include "domain/Error.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace mirevale::git {

// When a listing must be over: a plain value that every request of the
// listing carries, on whichever thread sends it. An empty one never passes.
class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    Deadline() = default;
    // `limit` from now; the failure names the limit.
    static Deadline after(Clock::duration limit) { return Deadline(Clock::now() + limit, limit); }

    bool isSet() const { return at_.has_value(); }
    bool passed(Clock::time_point now = Clock::now()) const { return at_ && now >= *at_; }
    // The time left, never less than zero; Clock::duration::max() when unset.
    Clock::duration left(Clock::time_point now = Clock::now()) const {
        if (!at_)
            return Clock::duration::max();
        return *at_ > now ? *at_ - now : Clock::duration::zero();
    }
    std::optional<Clock::time_point> at() const { return at_; }

    // What a listing that reached its deadline fails with.
    domain::Error error() const { return domain::Error("listing stopped after " + spoken(limit_)); }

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
};

} // namespace mirevale::git
