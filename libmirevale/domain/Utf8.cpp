#include "domain/Utf8.hpp"

#include <cstdint>
#include <cstring>

namespace mirevale::domain {

namespace {

constexpr DecodedRune invalid{U'\uFFFD', 1, false};

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

DecodedRune decodeRune(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return {b0, 1, true};

    std::size_t size;
    char32_t rune;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        size = 2;
        rune = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        size = 3;
        rune = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0; // overlong
        if (b0 == 0xED)
            high = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        size = 4;
        rune = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90; // overlong
        if (b0 == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return invalid;
    }
    if (left < size)
        return invalid;
    if (byte(1) < low || byte(1) > high)
        return invalid;
    for (std::size_t i = 1; i < size; ++i) {
        if (!isContinuation(byte(i)))
            return invalid;
        rune = (rune << 6) | (byte(i) & 0x3F);
    }
    return {rune, size, true};
}

bool isValidUtf8(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    for (std::size_t at = 0; at < size;) {
        // Mostly ASCII: sixteen bytes a step while no byte has its high bit set.
        while (size - at >= 16) {
            std::uint64_t first;
            std::uint64_t second;
            std::memcpy(&first, data + at, 8);
            std::memcpy(&second, data + at + 8, 8);
            if (((first | second) & highBits) != 0)
                break;
            at += 16;
        }
        if (at == size)
            break;
        if (static_cast<unsigned char>(data[at]) < 0x80) {
            ++at;
            continue;
        }
        const DecodedRune decoded = decodeRune(text, at);
        if (!decoded.valid)
            return false;
        at += decoded.size;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const DecodedRune decoded = decodeRune(text, at);
        if (decoded.valid)
            out.append(text.substr(at, decoded.size));
        else
            out.append("\xEF\xBF\xBD");
        at += decoded.size;
    }
    return out;
}

} // namespace mirevale::domain
