#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirevale::domain {

struct DecodedRune {
    char32_t rune;    // U+FFFD when invalid
    std::size_t size; // bytes consumed; 1 for an invalid byte
    bool valid;
};

// Decodes the UTF-8 sequence at `text[at]`. Overlong forms, surrogates and values
// past U+10FFFF are invalid; each invalid byte is reported on its own.
DecodedRune decodeRune(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// The text with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

} // namespace mirevale::domain
