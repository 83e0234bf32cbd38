#pragma once

#include "domain/Expected.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirevale::git::bitbucket {

// A form-encoded query: names with their values in the order given, written
// back sorted by name in ascending byte order.
class Query {
public:
    // Reads "a=1&b=x+y&b=%2C": "&" separates pairs, the first "=" name and value,
    // "+" is a space. A broken percent escape fails rather than being dropped,
    // so a base address never loses part of its query unnoticed.
    static domain::Expected<Query> parse(std::string_view raw);

    // Replaces every earlier value of `name`.
    void set(std::string name, std::string value);

    std::string encode() const;

private:
    // std::string orders as unsigned bytes, which is the order Bitbucket's
    // example queries follow.
    std::map<std::string, std::vector<std::string>> values_;
};

// Letters, digits, "-", ".", "_" and "~" as they are, a space as "+", every
// other byte as "%" and two upper-case hexadecimal digits.
std::string formEncode(std::string_view text);

// One path segment with every byte but letters, digits, "-", ".", "_" and "~"
// escaped; a segment of only dots is escaped whole, so it can never climb.
std::string escapePathSegment(std::string_view text);

} // namespace mirevale::git::bitbucket
