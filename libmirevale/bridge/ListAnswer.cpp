#include "bridge/ListAnswer.hpp"

#include "bridge/JsonWriter.hpp"
#include "bridge/Response.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace mirevale::bridge {

namespace {

constexpr std::size_t FirstCapacity = 64 * 1024;

} // namespace

ListAnswer::ListAnswer(std::string_view dataKey)
    : dataKey_(dataKey) {
    itemsStart_ = head({}).size();
    makeRoom(itemsStart_);
    size_ = itemsStart_; // the head is written last, when the errors are known
}

std::string ListAnswer::head(const domain::Status& error) const {
    JsonWriter writer;
    writer.beginObject().key("errors");
    writeErrors(writer, BuildResponseErrors(error));
    writer.key("data").beginObject().key(dataKey_);
    return writer.take();
}

void ListAnswer::makeRoom(std::size_t more) {
    const std::size_t needed = size_ + more;
    if (needed <= capacity_)
        return;
    const std::size_t capacity = std::max({needed, capacity_ * 2, FirstCapacity});
    // Large blocks are remapped rather than copied as they grow.
    auto* grown = static_cast<char*>(std::realloc(block_.get(), capacity));
    if (!grown)
        throw std::bad_alloc();
    (void)block_.release();
    block_.reset(grown);
    capacity_ = capacity;
}

void ListAnswer::put(std::string_view text) {
    makeRoom(text.size());
    std::memcpy(block_.get() + size_, text.data(), text.size());
    size_ += text.size();
}

void ListAnswer::addList(std::string_view writtenList) {
    if (writtenList.size() <= 2)
        return;
    put(anyItem_ ? "," : "[");
    put(writtenList.substr(1, writtenList.size() - 2));
    anyItem_ = true;
}

MallocText ListAnswer::finish(const domain::Status& error) {
    put(anyItem_ ? "]}}" : "null}}");
    put(std::string_view("\0", 1));
    const std::string text = head(error);
    if (text.size() != itemsStart_) {
        // Errors make the head longer: the items move to make room for it.
        if (text.size() > itemsStart_)
            makeRoom(text.size() - itemsStart_);
        std::memmove(block_.get() + text.size(), block_.get() + itemsStart_, size_ - itemsStart_);
        size_ = size_ - itemsStart_ + text.size();
        itemsStart_ = text.size();
    }
    std::memcpy(block_.get(), text.data(), text.size());
    // Gives back what growing by doubling left unused.
    if (capacity_ > size_) {
        if (auto* fitted = static_cast<char*>(std::realloc(block_.get(), size_))) {
            (void)block_.release();
            block_.reset(fitted);
            capacity_ = size_;
        }
    }
    return std::move(block_);
}

} // namespace mirevale::bridge
