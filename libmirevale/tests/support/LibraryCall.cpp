#include "LibraryCall.hpp"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace mirevale::testing {

std::string callLibrary(LibraryFunction function, const std::string& request) {
    char* buffer = static_cast<char*>(std::malloc(request.size() + 1));
    std::memcpy(buffer, request.c_str(), request.size() + 1);
    char* answer = function(buffer);
    std::memset(buffer, 'x', request.size());
    std::free(buffer);
    EXPECT_NE(answer, nullptr);
    std::string text = answer ? answer : "";
    std::free(answer);
    return text;
}

} // namespace mirevale::testing
