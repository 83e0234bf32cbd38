#pragma once

#include "git/PartBuilder.hpp"
#include "json/JsonWriter.hpp"
#include "json/TextBuffer.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace mirevale::bridge {

// Writes one account's items as a JSON array, a page at a time, and frees each
// page once written.
template <class Item> class ListWriter final : public git::PartBuilder<Item, json::TextBuffer> {
public:
    using WriteItem = void (*)(json::JsonWriter&, const Item&);

    // Items take a couple of hundred bytes each, most of it address and title.
    static constexpr std::size_t BytesPerItem = 256;
    // A provider's hint reserves room for at most this many items, so that a
    // page of many near-empty items cannot make it reserve far more than it
    // writes; the list grows past it as needed.
    static constexpr std::size_t MostReservedItems = 10000;

    explicit ListWriter(WriteItem writeItem)
        : writeItem_(writeItem) {
        writer_.beginArray();
    }

    void reserve(std::size_t items) override {
        writer_.reserve(std::min(items, MostReservedItems) * BytesPerItem + 2);
    }
    domain::Status add(std::vector<Item>&& page) override {
        const std::vector<Item> written = std::move(page);
        for (const Item& item : written)
            writeItem_(writer_, item);
        return {};
    }
    json::TextBuffer finish() override {
        writer_.endArray();
        return writer_.takeBuffer();
    }
    std::size_t heldBytes() const override { return writer_.size(); }

private:
    WriteItem writeItem_;
    json::JsonWriter writer_;
};

} // namespace mirevale::bridge
