#include "git/TransferSlots.hpp"

#include <utility>

namespace mirevale::git {

TransferSlots::Slot::~Slot() {
    if (slots_)
        slots_->giveBack();
}

TransferSlots::Slot::Slot(Slot&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)) {}

std::optional<TransferSlots::Slot> TransferSlots::take(const Deadline& deadline) {
    std::unique_lock lock(mutex_);
    const auto isFree = [this] { return taken_ < capacity_; };
    if (const auto at = deadline.at()) {
        if (!freed_.wait_until(lock, *at, isFree))
            return std::nullopt;
    } else {
        freed_.wait(lock, isFree);
    }
    ++taken_;
    return Slot(*this);
}

void TransferSlots::giveBack() {
    {
        std::lock_guard lock(mutex_);
        --taken_;
    }
    freed_.notify_one();
}

} // namespace mirevale::git
