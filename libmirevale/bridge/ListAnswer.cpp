#include "bridge/ListAnswer.hpp"

#include "bridge/Response.hpp"
#include "json/JsonWriter.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace mirevale::bridge {

using json::JsonWriter;
using json::MallocText;
using json::TextBuffer;

namespace {

// Everything before the items: the errors and the keys that lead to the list.
std::string answerHead(const domain::Status& error, std::string_view dataKey) {
    JsonWriter writer;
    writer.beginObject().key("errors");
    writeErrors(writer, BuildResponseErrors(error));
    writer.key("data").beginObject().key(dataKey);
    return writer.take();
}

constexpr std::string_view ListEnd = "]}}";
constexpr std::string_view NoItems = "null}}";

} // namespace

ListAnswer::ListAnswer(std::string_view dataKey)
    : dataKey_(dataKey)
    , headRoom_(answerHead({}, dataKey).size()) {}

void ListAnswer::makeRoom(std::size_t bytes) {
    if (capacity_ - size_ >= bytes)
        return;
    // Doubling keeps the copies few; a large block grows without a copy.
    const std::size_t capacity = std::max(size_ + bytes, capacity_ * 2);
    auto* grown = static_cast<char*>(std::realloc(block_.get(), capacity));
    if (!grown)
        throw std::bad_alloc();
    (void)block_.release();
    block_.reset(grown);
    capacity_ = capacity;
}

void ListAnswer::put(std::string_view text) {
    std::memcpy(block_.get() + size_, text.data(), text.size());
    size_ += text.size();
}

void ListAnswer::addList(TextBuffer&& writtenList) {
    const TextBuffer list = std::move(writtenList);
    const std::string_view text = list.view();
    if (text.size() <= 2)
        return;
    const bool first = size_ == 0;
    // The end and the terminating NUL always fit behind the last list.
    makeRoom((first ? headRoom_ : 0) + text.size() + ListEnd.size() + 1);
    if (first)
        size_ = headRoom_;
    // Each list is "[...]": its brackets make room for the separators.
    put(first ? "[" : ",");
    put(text.substr(1, text.size() - 2));
}

MallocText ListAnswer::finish(const domain::Status& error) {
    const std::string head = answerHead(error, dataKey_);
    if (size_ == 0) {
        makeRoom(head.size() + NoItems.size() + 1);
        put(head);
        put(NoItems);
    } else {
        // Errors are rare; only then do the items move to make room for them.
        if (head.size() != headRoom_) {
            const std::size_t items = size_ - headRoom_;
            if (head.size() > headRoom_)
                makeRoom(head.size() - headRoom_ + ListEnd.size() + 1);
            std::memmove(block_.get() + head.size(), block_.get() + headRoom_, items);
            size_ = head.size() + items;
        }
        std::memcpy(block_.get(), head.data(), head.size());
        put(ListEnd);
    }
    block_.get()[size_] = '\0';
    size_ = capacity_ = 0;
    return std::move(block_);
}

} // namespace mirevale::bridge
