#pragma once

#include "domain/Expected.hpp"
#include "json/MallocText.hpp"
#include "json/TextBuffer.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace mirevale::bridge {

// The answer of a list call, {"errors":...,"data":{"<key>":[...]}}, from the
// lists the accounts' workers wrote, in the order they arrive. Each list is
// copied into the block handed to the caller as it arrives, while other
// accounts are still at work, behind room for an answer without errors.
class ListAnswer {
public:
    explicit ListAnswer(std::string_view dataKey);

    // One account's items as a JSON array; an empty text or "[]" adds nothing.
    // Throws std::bad_alloc.
    void addList(json::TextBuffer&& writtenList);

    // The whole answer with the errors of the accounts that failed; the items
    // are null when no account had one. Throws std::bad_alloc.
    json::MallocText finish(const domain::Status& error);

private:
    void makeRoom(std::size_t bytes);
    void put(std::string_view text);

    std::string dataKey_;
    std::size_t headRoom_;
    json::MallocText block_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace mirevale::bridge
