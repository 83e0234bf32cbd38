#include "git/Slots.hpp"

#include <utility>

namespace mirevale::git {

Slots::Slot::~Slot() {
    if (slots_)
        slots_->giveBack();
}

Slots::Slot::Slot(Slot&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)) {}

std::optional<Slots::Slot> Slots::take(const Deadline& deadline) {
    std::unique_lock lock(mutex_);
    if (!deadline.wait(freed_, lock, [this] { return taken_ < capacity_; }))
        return std::nullopt;
    ++taken_;
    return Slot(*this);
}

void Slots::giveBack() {
    {
        std::lock_guard lock(mutex_);
        --taken_;
    }
    freed_.notify_one();
}

} // namespace mirevale::git
