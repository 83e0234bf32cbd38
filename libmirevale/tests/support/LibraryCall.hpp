#pragma once

#include <string>

namespace mirevale::testing {

using LibraryFunction = char* (*)(char*);

// Calls the library the way a C caller does: the request in a buffer of its
// own that is wiped and freed right after the call, the answer freed once
// copied. A null answer is a test failure and reads as an empty text.
std::string callLibrary(LibraryFunction function, const std::string& request);

} // namespace mirevale::testing
