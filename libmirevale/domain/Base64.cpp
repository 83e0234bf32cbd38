#include "domain/Base64.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace mirevale::domain {

std::string base64Encode(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Written into a buffer of the final size: item ids are encoded by the
    // thousand, and appending a character at a time costs several times more.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* at = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    const std::size_t whole = bytes.size() - bytes.size() % 3;
    for (; i < whole; i += 3) {
        const std::uint32_t n =
            std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        // Four characters in one store: stores through char pointers may alias
        // anything, so one at a time the compiler reloads around each.
        const char quad[4] = {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63],
                              alphabet[n & 63]};
        std::memcpy(at, quad, sizeof quad);
        at += 4;
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The padding is already in place.
        const std::uint32_t n =
            std::uint32_t{in[i]} << 16 | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
        at[0] = alphabet[(n >> 18) & 63];
        at[1] = alphabet[(n >> 12) & 63];
        if (rest == 2)
            at[2] = alphabet[(n >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad =
            last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = k >= 4 - pad ? 0 : value(text[i + k]);
            if (v < 0)
                return std::nullopt;
            n = n << 6 | static_cast<std::uint32_t>(v);
        }
        out += static_cast<char>(n >> 16);
        if (pad < 2)
            out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string itemID(std::string_view accountID, std::string_view providerID) {
    const std::size_t size = accountID.size() + 1 + providerID.size();
    // Ids are made by the thousand and nearly all are short: joined on the
    // stack, they cost one allocation instead of two.
    std::array<char, 256> joined;
    if (size > joined.size()) {
        std::string text;
        text.reserve(size);
        text.append(accountID).append("-").append(providerID);
        return base64Encode(text);
    }
    std::memcpy(joined.data(), accountID.data(), accountID.size());
    joined[accountID.size()] = '-';
    std::memcpy(joined.data() + accountID.size() + 1, providerID.data(), providerID.size());
    return base64Encode(std::string_view(joined.data(), size));
}

} // namespace mirevale::domain
