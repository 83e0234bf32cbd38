#include "git/bitbucket/Query.hpp"

#include <charconv>
#include <optional>

namespace mirevale::git::bitbucket {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendEscaped(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

std::optional<std::string> formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const char* const digits = text.data() + i + 1;
            unsigned char byte = 0;
            const auto [end, error] = std::from_chars(digits, digits + 2, byte, 16);
            if (error != std::errc() || end != digits + 2)
                return std::nullopt;
            out += static_cast<char>(byte);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

domain::Expected<Query> Query::parse(std::string_view raw) {
    Query query;
    while (!raw.empty()) {
        const auto end = raw.find('&');
        const std::string_view pair = raw.substr(0, end);
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        if (pair.empty())
            continue;
        const auto equals = pair.find('=');
        const auto name = formDecode(pair.substr(0, equals));
        const auto value = formDecode(equals == std::string_view::npos ? std::string_view()
                                                                       : pair.substr(equals + 1));
        if (!name || !value)
            return domain::wrapFront(domain::ErrInvalidURL(), "invalid escape in query");
        query.values_[*name].push_back(*value);
    }
    return query;
}

void Query::set(std::string name, std::string value) {
    values_[std::move(name)] = {std::move(value)};
}

std::string Query::encode() const {
    std::string out;
    for (const auto& [name, values] : values_) {
        const std::string encodedName = formEncode(name);
        for (const auto& value : values) {
            if (!out.empty())
                out += '&';
            out += encodedName;
            out += '=';
            out += formEncode(value);
        }
    }
    return out;
}

std::string formEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte))
            out += c;
        else if (byte == ' ')
            out += '+';
        else
            appendEscaped(out, byte);
    }
    return out;
}

std::string escapePathSegment(std::string_view text) {
    const bool onlyDots = text.find_first_not_of('.') == std::string_view::npos;
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte) && !(onlyDots && byte == '.'))
            out += c;
        else
            appendEscaped(out, byte);
    }
    return out;
}

} // namespace mirevale::git::bitbucket
