#pragma once

#include "git/Deadline.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace mirevale::git {

// Bounds how many of something run at once (transfers, helper threads):
// each holds a slot while it runs, and one that finds none free waits for
// one, or goes without.
class Slots {
public:
    // A taken slot, given back when it is dropped.
    class Slot {
    public:
        ~Slot();
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&&) = delete;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        friend class Slots;
        explicit Slot(Slots& slots)
            : slots_(&slots) {}

        Slots* slots_;
    };

    explicit Slots(std::size_t capacity)
        : capacity_(capacity) {}

    // Waits for a free slot, no longer than `deadline`; empty when the
    // deadline came first.
    std::optional<Slot> take(const Deadline& deadline);
    // A free slot, if there is one now.
    std::optional<Slot> tryTake() {
        return take(Deadline::after(Deadline::Clock::duration::zero()));
    }

private:
    void giveBack();

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t taken_ = 0;
};

} // namespace mirevale::git
