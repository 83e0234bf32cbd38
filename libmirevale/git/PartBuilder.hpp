#pragma once

#include "git/ItemSink.hpp"

#include <cstddef>

namespace mirevale::git {

// Makes what a caller keeps of one account's items from its pages as they are
// read, on that account's worker: the costly part of answering is shared out
// among the workers and done while later pages are on their way.
template <class Item, class Part> class PartBuilder : public ItemSink<Item> {
public:
    // What was made of every page; called once, after the last page.
    virtual Part finish() = 0;
    // About how much memory what was made so far takes.
    virtual std::size_t heldBytes() const = 0;
};

} // namespace mirevale::git
