#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace mirevale::json {

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

// A NUL-terminated text in a block from malloc, the form answers take when
// they cross into C.
using MallocText = std::unique_ptr<char, FreeDeleter>;

// A copy of the text in a block of its own; throws std::bad_alloc.
inline MallocText copyToMallocText(std::string_view text) {
    MallocText block(static_cast<char*>(std::malloc(text.size() + 1)));
    if (!block)
        throw std::bad_alloc();
    if (!text.empty())
        std::memcpy(block.get(), text.data(), text.size());
    block.get()[text.size()] = '\0';
    return block;
}

} // namespace mirevale::json
