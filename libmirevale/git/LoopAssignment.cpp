#include "git/LoopAssignment.hpp"

#include <algorithm>
#include <iterator>

namespace mirevale::git {

LoopAssignment::LoopAssignment(std::size_t loops, std::size_t remembered)
    : remembered_(std::max<std::size_t>(remembered, 1))
    , accountsOf_(std::max<std::size_t>(loops, 1), 0) {
    byAffinity_.reserve(remembered_);
}

std::size_t LoopAssignment::loopOf(std::size_t affinity) {
    std::lock_guard lock(mutex_);
    if (const auto known = byAffinity_.find(affinity); known != byAffinity_.end()) {
        recent_.splice(recent_.begin(), recent_, known->second);
        return known->second->loop;
    }
    if (byAffinity_.size() == remembered_) {
        const Account& oldest = recent_.back();
        --accountsOf_[oldest.loop];
        byAffinity_.erase(oldest.affinity);
        recent_.pop_back();
    }
    const std::size_t loop = static_cast<std::size_t>(std::distance(
        accountsOf_.begin(), std::min_element(accountsOf_.begin(), accountsOf_.end())));
    recent_.push_front({affinity, loop});
    try {
        byAffinity_.emplace(affinity, recent_.begin());
    } catch (...) {
        recent_.pop_front();
        throw;
    }
    ++accountsOf_[loop];
    return loop;
}

} // namespace mirevale::git
