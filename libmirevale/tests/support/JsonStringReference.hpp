#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirevale::testing {

// The JSON writer's string rules written as plainly as they can be, one byte
// or one well-formed UTF-8 sequence at a time and without any fast path, to
// hold the writer's own output against.
namespace reference {

inline bool inRange(std::string_view text, std::size_t at, unsigned low, unsigned high) {
    if (at >= text.size())
        return false;
    const auto byte = static_cast<unsigned char>(text[at]);
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence at `at` by the Unicode standard's
// table of well-formed byte sequences, or 0 when there is none.
inline std::size_t wellFormedLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto tail = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i)
            if (!inRange(text, at + i, 0x80, 0xBF))
                return false;
        return true;
    };
    if (lead <= 0x7F)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return tail(1, 1) ? 2 : 0;
    if (lead == 0xE0)
        return inRange(text, at + 1, 0xA0, 0xBF) && tail(2, 1) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return tail(1, 2) ? 3 : 0;
    if (lead == 0xED)
        return inRange(text, at + 1, 0x80, 0x9F) && tail(2, 1) ? 3 : 0;
    if (lead == 0xF0)
        return inRange(text, at + 1, 0x90, 0xBF) && tail(2, 2) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3)
        return tail(1, 3) ? 4 : 0;
    if (lead == 0xF4)
        return inRange(text, at + 1, 0x80, 0x8F) && tail(2, 2) ? 4 : 0;
    return 0;
}

inline std::string unicodeEscape(unsigned value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string escape = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        escape += digits[(value >> shift) & 0xF];
    return escape;
}

} // namespace reference

// `text` as a JSON string literal: quote and backslash escaped by a backslash,
// newline, return and tab by their letters, other control bytes and "<", ">",
// "&" as \u00XX, U+2028 and U+2029 as \u2028 and \u2029, each byte that is not
// part of well-formed UTF-8 as \ufffd, everything else as it is.
inline std::string referenceJsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = reference::wellFormedLength(text, at);
        if (length == 0) {
            out += reference::unicodeEscape(0xFFFD);
            at += 1;
        } else if (length == 1) {
            if (byte == '"')
                out += "\\\"";
            else if (byte == '\\')
                out += "\\\\";
            else if (byte == '\n')
                out += "\\n";
            else if (byte == '\r')
                out += "\\r";
            else if (byte == '\t')
                out += "\\t";
            else if (byte < 0x20 || byte == '<' || byte == '>' || byte == '&')
                out += reference::unicodeEscape(byte);
            else
                out += static_cast<char>(byte);
            at += 1;
        } else {
            const std::string_view sequence = text.substr(at, length);
            if (sequence == "\xE2\x80\xA8")
                out += reference::unicodeEscape(0x2028);
            else if (sequence == "\xE2\x80\xA9")
                out += reference::unicodeEscape(0x2029);
            else
                out += sequence;
            at += length;
        }
    }
    out += '"';
    return out;
}

} // namespace mirevale::testing
