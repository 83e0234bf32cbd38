#pragma once

#include "domain/Error.hpp"
#include "domain/Expected.hpp"
#include "git/Deadline.hpp"

#include <atomic>
#include <cstddef>
#include <string>

namespace mirevale::git::bitbucket {

// What the listings of one account's workspaces share, however many run at
// once: the account's page limit and deadline, and whether the account has
// already failed, so that its other workspaces ask for no further page.
class ListingRun {
public:
    explicit ListingRun(std::size_t pageLimit, Deadline deadline = {})
        : pageLimit_(pageLimit)
        , deadline_(deadline) {}

    // Every request of the account's listing carries it.
    const Deadline& deadline() const { return deadline_; }

    // Takes one page of the account's limit; fails once every page is taken,
    // and after the account failed elsewhere.
    domain::Status takePage() {
        if (stopped())
            return domain::Error("listing stopped");
        if (pagesTaken_.fetch_add(1, std::memory_order_relaxed) >= pageLimit_)
            return domain::Error("listing has more than " + std::to_string(pageLimit_) + " pages");
        return {};
    }

    void stop() { stopped_.store(true, std::memory_order_relaxed); }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

private:
    const std::size_t pageLimit_;
    const Deadline deadline_;
    std::atomic<std::size_t> pagesTaken_{0};
    std::atomic<bool> stopped_{false};
};

} // namespace mirevale::git::bitbucket
