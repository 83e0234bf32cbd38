#pragma once

#include "git/Deadline.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace mirevale::git {

// Bounds the transfers under way at once: each holds a slot while it runs,
// and a request that finds none free waits for one.
class TransferSlots {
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
        friend class TransferSlots;
        explicit Slot(TransferSlots& slots)
            : slots_(&slots) {}

        TransferSlots* slots_;
    };

    explicit TransferSlots(std::size_t capacity)
        : capacity_(capacity) {}

    // Waits for a free slot, no longer than `deadline`; empty when the
    // deadline came first.
    std::optional<Slot> take(const Deadline& deadline);

private:
    void giveBack();

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t taken_ = 0;
};

} // namespace mirevale::git
