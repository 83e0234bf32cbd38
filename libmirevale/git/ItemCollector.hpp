#pragma once

#include "domain/MergeRequest.hpp"
#include "domain/Repository.hpp"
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
    domain::Status add(std::vector<Item>&& page) override {
        for (const Item& item : page)
            textBytes_ += textBytesOf(item);
        if (items_.empty() && items_.capacity() < page.size()) {
            items_ = std::move(page);
            return {};
        }
        items_.insert(items_.end(), std::make_move_iterator(page.begin()),
                      std::make_move_iterator(page.end()));
        return {};
    }

    std::vector<Item> finish() override { return std::move(items_); }
    std::size_t heldBytes() const override { return items_.capacity() * sizeof(Item) + textBytes_; }

private:
    static std::size_t textBytesOf(const domain::Repository& item) {
        return item.ID.size() + item.AccountID.size() + item.Name.size() + item.URL.size();
    }
    static std::size_t textBytesOf(const domain::MergeRequest& item) {
        return item.ID.size() + item.AccountID.size() + item.Name.size() + item.URL.size() +
               item.RepositoryName.size();
    }

    std::vector<Item> items_;
    std::size_t textBytes_ = 0;
};

} // namespace mirevale::git
