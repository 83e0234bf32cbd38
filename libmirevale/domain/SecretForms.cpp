#include "domain/SecretForms.hpp"

#include "domain/Utf8.hpp"

#include <charconv>
#include <cstdint>

namespace mirevale::domain {

namespace {

// The number written by `digits` hexadecimal digits at `at`, if they are there.
std::optional<std::uint32_t> hexAt(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size())
        return std::nullopt;
    const char* const first = text.data() + at;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(first, first + digits, value, 16);
    if (error != std::errc() || end != first + digits)
        return std::nullopt;
    return value;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameByte(char a, char b, LetterCase letters) {
    return a == b || (letters == LetterCase::any && lower(a) == lower(b));
}

// One character of the secret: its UTF-8 bytes and its code point.
struct Character {
    std::string_view bytes;
    std::uint32_t codePoint;
};

// A byte that is not UTF-8 stands for itself.
Character characterAt(std::string_view secret, std::size_t at) {
    const DecodedRune rune = decodeRune(secret, at);
    return {secret.substr(at, rune.size),
            rune.valid ? std::uint32_t(rune.rune) : static_cast<unsigned char>(secret[at])};
}

// The length of the backslashes that open an escape at `at`: one as JSON
// writes it, two once our quoting doubled it.
std::size_t backslashesAt(std::string_view text, std::size_t at) {
    std::size_t count = 0;
    while (count < 2 && at + count < text.size() && text[at + count] == '\\')
        ++count;
    return count;
}

// How long the text at `at` that writes `character` is, or none.
std::optional<std::size_t> characterFormAt(std::string_view text, std::size_t at,
                                           const Character& character, LetterCase letters) {
    // As it is, or byte by byte, each byte itself or percent-escaped.
    std::size_t end = at;
    bool bytesMatch = true;
    for (const char byte : character.bytes) {
        if (end < text.size() && sameByte(text[end], byte, letters)) {
            ++end;
        } else if (end < text.size() && text[end] == '%') {
            const auto value = hexAt(text, end + 1, 2);
            if (!value || !sameByte(static_cast<char>(*value), byte, letters)) {
                bytesMatch = false;
                break;
            }
            end += 3;
        } else {
            bytesMatch = false;
            break;
        }
    }
    if (bytesMatch)
        return end - at;
    // A JSON escape, perhaps quoted once more.
    for (std::size_t slashes = backslashesAt(text, at); slashes > 0; --slashes) {
        const std::size_t after = at + slashes;
        if (after < text.size() && text[after] == 'u') {
            const auto value = hexAt(text, after + 1, 4);
            if (value && (*value == character.codePoint ||
                          (letters == LetterCase::any && character.codePoint < 0x80 &&
                           lower(static_cast<char>(*value)) ==
                               lower(static_cast<char>(character.codePoint)))))
                return slashes + 5;
        }
        if (character.codePoint == '/' && after < text.size() && text[after] == '/')
            return slashes + 1;
    }
    return std::nullopt;
}

std::optional<std::size_t> secretFormAt(std::string_view text, std::size_t at,
                                        std::string_view secret, LetterCase letters) {
    std::size_t end = at;
    for (std::size_t next = 0; next < secret.size();) {
        const Character character = characterAt(secret, next);
        const auto length = characterFormAt(text, end, character, letters);
        if (!length)
            return std::nullopt;
        end += *length;
        next += character.bytes.size();
    }
    return end - at;
}

} // namespace

std::optional<SecretSpan> findSecret(std::string_view text, std::string_view secret,
                                     std::size_t from, LetterCase letters) {
    if (secret.empty())
        return std::nullopt;
    for (std::size_t at = from; at < text.size(); ++at)
        if (const auto length = secretFormAt(text, at, secret, letters))
            return SecretSpan{at, *length};
    return std::nullopt;
}

} // namespace mirevale::domain
