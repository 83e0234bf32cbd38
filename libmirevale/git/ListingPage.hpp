#pragma once

#include "git/ItemSink.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace mirevale::git {

// One page of a listing as a client reads it: its items, the provider's hint
// of the whole listing's size, and where the next page starts.
template <class Item, class Next> struct ListingPage {
    // A page of one item made from each node, in order.
    template <class Nodes, class MakeItem>
    static ListingPage fromNodes(Nodes& nodes, std::size_t sizeHint, Next next, MakeItem makeItem) {
        ListingPage page{.sizeHint = sizeHint, .next = std::move(next)};
        page.items.reserve(nodes.size());
        for (auto& node : nodes)
            page.items.push_back(makeItem(node));
        return page;
    }

    std::vector<Item> items;
    std::size_t sizeHint = 0;
    Next next{};

    // Hands the items to `sink`, after the hint when this is the listing's
    // first page, and gives where the next page starts, or the sink's refusal.
    domain::Expected<Next> handTo(ItemSink<Item>& sink, bool& firstPage) && {
        if (std::exchange(firstPage, false))
            sink.reserve(sizeHint);
        if (auto refused = sink.add(std::move(items)))
            return *std::move(refused);
        return std::move(next);
    }
};

} // namespace mirevale::git
