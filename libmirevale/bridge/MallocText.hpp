#pragma once

#include <cstdlib>
#include <memory>

namespace mirevale::bridge {

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

// A NUL-terminated text in a block from malloc, the form answers take when
// they cross into C.
using MallocText = std::unique_ptr<char, FreeDeleter>;

} // namespace mirevale::bridge
