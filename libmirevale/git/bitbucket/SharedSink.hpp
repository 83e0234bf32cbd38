#pragma once

#include "git/ItemSink.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace mirevale::git::bitbucket {

// The account's one sink, taken by its workspaces' listings from several
// threads: one page at a time, so that whatever the sink counts (the listing
// cap) counts the whole account. Pages of different workspaces arrive in the
// order their answers do; each workspace's pages keep their own order.
template <class Item> class SharedSink final : public ItemSink<Item> {
public:
    explicit SharedSink(ItemSink<Item>& sink)
        : sink_(sink) {}

    // Only the first hint reaches the sink, and only before any page: the
    // account's size is more than any one workspace's.
    void reserve(std::size_t items) override {
        std::lock_guard lock(mutex_);
        if (!handed_)
            sink_.reserve(items);
        handed_ = true;
    }

    domain::Status add(std::vector<Item>&& page) override {
        std::lock_guard lock(mutex_);
        handed_ = true;
        return sink_.add(std::move(page));
    }

    Deadline deadline() const override { return sink_.deadline(); }

private:
    ItemSink<Item>& sink_;
    std::mutex mutex_;
    bool handed_ = false;
};

} // namespace mirevale::git::bitbucket
