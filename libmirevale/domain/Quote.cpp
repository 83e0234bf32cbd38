#include "domain/Quote.hpp"

#include "domain/Utf8.hpp"

#include <cstdio>
#include <unicode/uchar.h>

namespace mirevale::domain {

namespace {

// Letters, marks, numbers, punctuation, symbols and the plain space.
bool isPrintable(char32_t rune) {
    if (rune == U' ')
        return true;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(rune));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

void appendHex(std::string& out, const char* format, unsigned value) {
    char buffer[16];
    const int written = std::snprintf(buffer, sizeof buffer, format, value);
    out.append(buffer, static_cast<std::size_t>(written));
}

void appendEscapedRune(std::string& out, char32_t rune, std::string_view bytes) {
    if (rune == U'"' || rune == U'\\') {
        out += '\\';
        out += static_cast<char>(rune);
        return;
    }
    if (isPrintable(rune)) {
        out.append(bytes);
        return;
    }
    switch (rune) {
    case U'\a':
        out += "\\a";
        return;
    case U'\b':
        out += "\\b";
        return;
    case U'\f':
        out += "\\f";
        return;
    case U'\n':
        out += "\\n";
        return;
    case U'\r':
        out += "\\r";
        return;
    case U'\t':
        out += "\\t";
        return;
    case U'\v':
        out += "\\v";
        return;
    default:
        break;
    }
    if (rune < U' ' || rune == 0x7F)
        appendHex(out, "\\x%02x", static_cast<unsigned>(rune));
    else if (rune < 0x10000)
        appendHex(out, "\\u%04x", static_cast<unsigned>(rune));
    else
        appendHex(out, "\\U%08x", static_cast<unsigned>(rune));
}

} // namespace

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const DecodedRune decoded = decodeRune(text, at);
        if (!decoded.valid)
            appendHex(out, "\\x%02x", static_cast<unsigned char>(text[at]));
        else
            appendEscapedRune(out, decoded.rune, text.substr(at, decoded.size));
        at += decoded.size;
    }
    out += '"';
    return out;
}

} // namespace mirevale::domain
