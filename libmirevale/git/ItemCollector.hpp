#pragma once

#include "git/PartBuilder.hpp"

#include <iterator>
#include <utility>
#include <vector>

namespace mirevale::git {

// Keeps every page's items in one list, whose room is reserved once from the
// provider's hint.
template <class Item> class ItemCollector final : public PartBuilder<Item, std::vector<Item>> {
public:
    void reserve(std::size_t items) override { items_.reserve(items); }
    void add(std::vector<Item>&& page) override {
        if (items_.empty() && items_.capacity() < page.size()) {
            items_ = std::move(page);
            return;
        }
        items_.insert(items_.end(), std::make_move_iterator(page.begin()),
                      std::make_move_iterator(page.end()));
    }

    std::vector<Item> finish() override { return std::move(items_); }

private:
    std::vector<Item> items_;
};

} // namespace mirevale::git
