#pragma once

#include "domain/Expected.hpp"

#include <string>
#include <string_view>

namespace mirevale::git::bitbucket {

// Where a request goes: the credentials of a listing may only follow a "next"
// address to the origin of its first page.
struct Origin {
    std::string scheme; // lower case
    std::string host;   // lower case
    std::string port;   // the scheme's default when the address names none

    bool operator==(const Origin&) const = default;

    // Reads an absolute http or https address with a host, by the same parser
    // the transport uses, so the check and the request cannot disagree.
    static domain::Expected<Origin> of(const std::string& address);
};

} // namespace mirevale::git::bitbucket
