#pragma once

#include <string>
#include <string_view>

namespace mirevale::domain {

// Standard alphabet with "+" and "/", padded with "=", no line breaks.
std::string base64Encode(std::string_view bytes);

// The id of a result item: the account id and the provider's own id of the item,
// joined by "-", in Base64.
std::string itemID(std::string_view accountID, std::string_view providerID);

} // namespace mirevale::domain
