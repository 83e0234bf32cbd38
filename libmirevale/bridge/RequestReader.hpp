#pragma once

#include "domain/Account.hpp"
#include "domain/Expected.hpp"

#include <string_view>
#include <vector>

namespace mirevale::bridge {

// The request documents: {"account": {...}} and {"accounts": [...]}. Keys are
// matched without regard to letter case, a later duplicate wins, null and
// missing values are empty, and a value of the wrong kind anywhere makes the
// whole request unreadable.
domain::Expected<domain::Account> readAccountRequest(std::string_view text);
domain::Expected<std::vector<domain::Account>> readAccountListRequest(std::string_view text);

} // namespace mirevale::bridge
