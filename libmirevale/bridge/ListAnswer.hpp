#pragma once

#include "bridge/MallocText.hpp"
#include "domain/Expected.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace mirevale::bridge {

// The answer of a list call, {"errors":...,"data":{"<key>":[...]}}, put
// together in the block handed to the caller while the accounts' lists
// arrive: the largest text of a call is written once, and mostly while other
// accounts are still at work.
class ListAnswer {
public:
    explicit ListAnswer(std::string_view dataKey);

    // One account's items as a JSON array; an empty text or "[]" adds nothing.
    void addList(std::string_view writtenList);

    // The whole answer with the errors of the accounts that failed; the items
    // are null when no account had one. Throws std::bad_alloc.
    MallocText finish(const domain::Status& error);

private:
    std::string head(const domain::Status& error) const;
    void put(std::string_view text);
    void makeRoom(std::size_t more);

    std::string dataKey_;
    MallocText block_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // Where the items begin: after the head of an answer without errors,
    // which is what nearly every call has.
    std::size_t itemsStart_ = 0;
    bool anyItem_ = false;
};

} // namespace mirevale::bridge
