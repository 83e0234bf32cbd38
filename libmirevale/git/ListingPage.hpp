#pragma once

#include "git/ItemSink.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace mirevale::git {

// One page of a listing as a client reads it: its items, the provider's hint
// of the whole listing's size, and where the next page starts.
template <class Item, class Next> struct ListingPage {
    std::vector<Item> items;
    std::size_t sizeHint = 0;
    Next next{};

    // Hands the items to `sink`, after the hint when this is the listing's
    // first page, and gives where the next page starts.
    Next handTo(ItemSink<Item>& sink, bool& firstPage) && {
        if (std::exchange(firstPage, false))
            sink.reserve(sizeHint);
        sink.add(std::move(items));
        return std::move(next);
    }
};

} // namespace mirevale::git
