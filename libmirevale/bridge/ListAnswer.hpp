#pragma once

#include "bridge/MallocText.hpp"
#include "domain/Expected.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace mirevale::bridge {

// The answer of a list call, {"errors":...,"data":{"<key>":[...]}}, from the
// lists the accounts' workers wrote, in the order they arrive. The lists are
// kept as they are and copied once, into the block handed to the caller.
class ListAnswer {
public:
    explicit ListAnswer(std::string_view dataKey);

    // One account's items as a JSON array; an empty text or "[]" adds nothing.
    void addList(std::string&& writtenList);

    // The whole answer with the errors of the accounts that failed; the items
    // are null when no account had one. Throws std::bad_alloc.
    MallocText finish(const domain::Status& error) const;

private:
    std::string dataKey_;
    std::vector<std::string> lists_;
};

} // namespace mirevale::bridge
