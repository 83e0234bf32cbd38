#pragma once

#include "domain/Error.hpp"
#include "domain/Expected.hpp"
#include "git/Deadline.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

namespace mirevale::git::bitbucket {

// What the listings of one account's workspaces share, however many run at
// once: the account's page limit and deadline, whether the account has
// already failed, so that its other workspaces ask for no further page, and
// the room its pages take while they are read.
//
// Pages are small (100 repositories take about 30 KB), so a few workspaces
// are listed at once. A server may send pages of up to HttpClient::MaxBody
// instead; each one in flight is held whole and then read into a document
// several times its size. Once a page of the account is that large, its
// workspaces ask for pages only while those in flight leave room for another
// of the largest size seen, and read large pages one at a time: an account
// then holds about one large page in the making at a time, beside the bodies
// of its first round of requests, which were sent before any size was known.
class ListingRun {
public:
    // The bodies of the pages of one account in flight, by the largest size
    // seen: pages of up to 1 MiB go six at once, pages of 32 MiB one at a time.
    static constexpr std::size_t PagesInFlightBytes = std::size_t(8) << 20;
    // A page this large is read while no other page of the account is.
    static constexpr std::size_t LargePageBytes = std::size_t(1) << 20;

    // One page of the account in flight, from before its request until its
    // answer was read; gives its room back when dropped.
    class PageTurn {
    public:
        explicit PageTurn(ListingRun& run)
            : run_(&run) {}
        ~PageTurn() {
            if (run_)
                run_->endPage();
        }
        PageTurn(PageTurn&& other) noexcept
            : run_(std::exchange(other.run_, nullptr)) {}
        PageTurn& operator=(PageTurn&&) = delete;
        PageTurn(const PageTurn&) = delete;
        PageTurn& operator=(const PageTurn&) = delete;

        // Reads the page's answer of `bytes` by `read`, which gives an
        // Expected; a large one waits for the other large pages of the account
        // to be read, and is not read once the account has failed meanwhile.
        template <class Read> auto read(std::size_t bytes, Read read) -> decltype(read()) {
            run_->sawPage(bytes);
            if (bytes < LargePageBytes)
                return read();
            std::lock_guard reading(run_->largePageReading_);
            if (run_->stopped())
                return stoppedError();
            return read();
        }

    private:
        ListingRun* run_;
    };

    explicit ListingRun(std::size_t pageLimit, Deadline deadline = {})
        : pageLimit_(pageLimit)
        , deadline_(deadline) {}

    // Every request of the account's listing carries it.
    const Deadline& deadline() const { return deadline_; }

    // Takes one page of the account's limit, once the pages in flight leave
    // room for it; fails once every page is taken, after the account failed
    // elsewhere, and when the deadline passes while it waits.
    domain::Expected<PageTurn> takePage() {
        std::unique_lock lock(mutex_);
        deadline_.wait(roomFreed_, lock, [&] { return stopped() || hasRoom(); });
        if (stopped())
            return stoppedError();
        if (!hasRoom())
            return deadline_.error();
        if (pagesTaken_.fetch_add(1, std::memory_order_relaxed) >= pageLimit_)
            return domain::Error("listing has more than " + std::to_string(pageLimit_) + " pages");
        ++inFlight_;
        return PageTurn(*this);
    }

    // Pages the account may still ask for.
    std::size_t pagesLeft() const {
        const std::size_t taken = pagesTaken_.load(std::memory_order_relaxed);
        return taken < pageLimit_ ? pageLimit_ - taken : 0;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_.store(true, std::memory_order_relaxed);
        }
        roomFreed_.notify_all();
    }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

private:
    static domain::Error stoppedError() { return domain::Error("listing stopped"); }

    bool hasRoom() const {
        return inFlight_ == 0 || (inFlight_ + 1) * largestPage_ <= PagesInFlightBytes;
    }

    void sawPage(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        largestPage_ = std::max(largestPage_, bytes);
    }

    void endPage() {
        {
            std::lock_guard lock(mutex_);
            --inFlight_;
        }
        roomFreed_.notify_all();
    }

    const std::size_t pageLimit_;
    const Deadline deadline_;
    std::atomic<std::size_t> pagesTaken_{0};
    std::atomic<bool> stopped_{false};

    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::size_t inFlight_ = 0;
    std::size_t largestPage_ = 0;
    std::mutex largePageReading_;
};

} // namespace mirevale::git::bitbucket
