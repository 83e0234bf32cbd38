#include "core/accounts/PublishedAccounts.hpp"

namespace mirevale {

PublishedAccounts::Snapshot PublishedAccounts::current() const {
    const std::lock_guard lock(mutex_);
    return snapshot_;
}

PublishedAccounts::Snapshot PublishedAccounts::awaitRead() const {
    std::unique_lock lock(mutex_);
    readEnded_.wait(lock, [this] { return !reading_; });
    return snapshot_;
}

bool PublishedAccounts::isReading() const {
    const std::lock_guard lock(mutex_);
    return reading_;
}

void PublishedAccounts::beginReading() {
    const std::lock_guard lock(mutex_);
    reading_ = true;
}

void PublishedAccounts::publish(QList<Account> accounts, std::optional<AccountStoreError> problem) {
    Snapshot old{std::move(accounts), std::move(problem)};
    {
        const std::lock_guard lock(mutex_);
        old.generation = snapshot_.generation + 1;
        std::swap(snapshot_, old);
        reading_ = false;
    }
    readEnded_.notify_all();
    // The old list is released here, outside the lock.
}

} // namespace mirevale
