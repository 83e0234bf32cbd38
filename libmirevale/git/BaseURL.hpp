#pragma once

#include "domain/Expected.hpp"

#include <string>
#include <string_view>

namespace mirevale::git {

// An account's API base address, parsed by the generic URL grammar.
struct BaseURL {
    std::string scheme;   // lower case; "https" when the address named none
    std::string userinfo; // as written, without the "@"
    bool hasUserinfo = false;
    std::string host;     // with its port, as written
    std::string path;     // decoded
    std::string rawQuery; // as written, without the "?"
    bool hasQuery = false;
    std::string fragment; // as written, without the "#"
    bool hasFragment = false;

    // Parses `text`; an address that cannot be parsed fails with "invalid url: "
    // and the fault, one without a host with "invalid url: missing host"
    // (code 103 in both cases).
    static domain::Expected<BaseURL> parse(std::string_view text);

    // The path joined with `element` and cleaned: one "/" between segments,
    // "." and ".." resolved, no trailing "/".
    BaseURL joined(std::string_view element) const;

    // The whole address as text, the path escaped afresh.
    std::string toString() const;
};

// `url` with the password of its user information, if any, written "***".
std::string withoutPassword(std::string_view url);

} // namespace mirevale::git
