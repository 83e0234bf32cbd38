#pragma once

#include <string>
#include <string_view>

namespace mirevale::domain {

// Writes `text` in double quotation marks on one line: quotation marks and
// backslashes escaped, control and other non-printable characters as escapes,
// bytes that are not valid UTF-8 as \x and two hexadecimal digits.
std::string quote(std::string_view text);

} // namespace mirevale::domain
