#pragma once

#include "core/accounts/AccountStoreError.hpp"
#include "core/model/Account.hpp"

#include <QList>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace mirevale {

// The account store's published list as every thread sees it: one whole list
// at a time, with what kept the store from reading every stored account. The
// store writes it on the main thread; the loads read it on theirs, and hold it
// rather than the store, so a load that ends after the store is gone releases
// no object of the main thread.
class PublishedAccounts {
public:
    struct Snapshot {
        QList<Account> accounts;
        std::optional<AccountStoreError> problem;
        // Counts the publications: two snapshots of one generation hold the
        // same list, and a later generation was published after the change
        // that made it.
        std::uint64_t generation = 0;
    };

    // The list now, without waiting.
    Snapshot current() const;
    // The list once the keychain read or the change under way, if any, is
    // published. A load waits here rather than take the empty list of a
    // store still reading, or the list that a change is replacing.
    Snapshot awaitRead() const;
    bool isReading() const;

    // The store's side: a read, or a change whose observers are being told
    // before the new list is published, is under way until the next publish().
    void beginReading();
    // Replaces the list and the problem whole, and ends a reading.
    void publish(QList<Account> accounts, std::optional<AccountStoreError> problem);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable readEnded_;
    Snapshot snapshot_;
    bool reading_ = false;
};

} // namespace mirevale
