#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirevale::domain {

// Standard alphabet with "+" and "/", padded with "=", no line breaks.
std::string base64Encode(std::string_view bytes);

// Decodes padded standard Base64; nothing when the text is not such.
std::optional<std::string> base64Decode(std::string_view text);

// The id of a result item: the account id and the provider's own id of the item,
// joined by "-", in Base64.
std::string itemID(std::string_view accountID, std::string_view providerID);

} // namespace mirevale::domain
