#include "git/BaseURL.hpp"

#include <vector>

namespace mirevale::git {

namespace {

using domain::Error;
using domain::Expected;

Error invalid(std::string_view fault) {
    return domain::wrapFront(domain::ErrInvalidURL(), fault);
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
    return isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

bool hasControlByte(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Splits off a scheme: letters first, then letters, digits, "+", "-" or ".",
// ended by ":". Anything else before the first ":" means there is no scheme.
Expected<std::pair<std::string, std::string_view>> splitScheme(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isAlpha(c))
            continue;
        if (isDigit(c) || c == '+' || c == '-' || c == '.') {
            if (i == 0)
                return std::pair{std::string(), text};
            continue;
        }
        if (c == ':') {
            if (i == 0)
                return invalid("missing protocol scheme");
            std::string scheme(text.substr(0, i));
            for (char& s : scheme)
                if (s >= 'A' && s <= 'Z')
                    s = static_cast<char>(s - 'A' + 'a');
            return std::pair{std::move(scheme), text.substr(i + 1)};
        }
        break;
    }
    return std::pair{std::string(), text};
}

Expected<std::string> unescapePath(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
            return invalid("invalid URL escape");
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return out;
}

bool validEscapes(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
            return false;
        i += 2;
    }
    return true;
}

bool isHostCharacter(char c) {
    if (isAlpha(c) || isDigit(c) || static_cast<unsigned char>(c) >= 0x80)
        return true;
    static constexpr std::string_view allowed = "-_.~!$&'()*+,;=:[]<>\"%";
    return allowed.find(c) != std::string_view::npos;
}

domain::Status checkHost(std::string_view host) {
    for (const char c : host)
        if (!isHostCharacter(c))
            return invalid("invalid character in host name");
    if (!validEscapes(host))
        return invalid("invalid URL escape");
    std::string_view rest = host;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return invalid("missing ']' in host");
        rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return invalid("invalid port after host");
    }
    const auto colon = rest.rfind(':');
    if (colon != std::string_view::npos)
        for (const char c : rest.substr(colon + 1))
            if (!isDigit(c))
                return invalid("invalid port after host");
    return {};
}

bool isUserinfoCharacter(char c) {
    if (isAlpha(c) || isDigit(c))
        return true;
    static constexpr std::string_view allowed = "-._:~!$&'()*+,;=%@";
    return allowed.find(c) != std::string_view::npos;
}

// Characters a path keeps as they are; every other byte is written %XX.
bool keepsInPath(unsigned char c) {
    if (isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c)))
        return true;
    static constexpr std::string_view kept = "-_.~$&+,/:;=@";
    return c < 0x80 && kept.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string escapePath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (keepsInPath(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

// Lexical clean of a rooted path: one "/" between segments, "." dropped, ".."
// taking the segment before it (or dropped at the root), no trailing "/".
std::string cleanRootedPath(std::string_view path) {
    std::vector<std::string_view> segments;
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    if (segments.empty())
        return "/";
    std::string out;
    for (const auto& segment : segments)
        out.append("/").append(segment);
    return out;
}

} // namespace

Expected<BaseURL> BaseURL::parse(std::string_view text) {
    if (hasControlByte(text))
        return invalid("invalid control character in URL");

    BaseURL url;
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(text.substr(hash + 1));
        url.hasFragment = true;
        if (!validEscapes(url.fragment))
            return invalid("invalid URL escape");
        text = text.substr(0, hash);
    }

    auto scheme = splitScheme(text);
    if (!scheme)
        return scheme.error();
    url.scheme = std::move(scheme->first);
    std::string_view rest = scheme->second;

    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        url.rawQuery = std::string(rest.substr(question + 1));
        url.hasQuery = true;
        rest = rest.substr(0, question);
    }

    const bool hasScheme = !url.scheme.empty();
    if (rest.empty() || rest.front() != '/') {
        // "host:443" reads as a scheme and an opaque part; "host/api" as a
        // relative path: neither names a host.
        if (!hasScheme) {
            const auto slash = rest.find('/');
            if (rest.substr(0, slash).find(':') != std::string_view::npos)
                return invalid("first path segment in URL cannot contain colon");
        }
        if (hasScheme && !rest.empty())
            return invalid("missing host");
    }

    if (rest.substr(0, 2) == "//" && (hasScheme || rest.substr(0, 3) != "///")) {
        std::string_view authority = rest.substr(2);
        const auto slash = authority.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
        authority = authority.substr(0, slash);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            const std::string_view userinfo = authority.substr(0, at);
            for (const char c : userinfo)
                if (!isUserinfoCharacter(c))
                    return invalid("invalid userinfo");
            if (!validEscapes(userinfo))
                return invalid("invalid URL escape");
            url.userinfo = std::string(userinfo);
            url.hasUserinfo = true;
            authority = authority.substr(at + 1);
        }
        if (auto failure = checkHost(authority))
            return *failure;
        url.host = std::string(authority);
    }

    auto path = unescapePath(rest);
    if (!path)
        return path.error();
    url.path = std::move(*path);

    if (url.host.empty())
        return invalid("missing host");
    if (url.scheme.empty())
        url.scheme = "https";
    return url;
}

BaseURL BaseURL::joined(std::string_view element) const {
    BaseURL url = *this;
    std::string combined = path;
    combined += '/';
    combined.append(element);
    if (path.empty() || path.front() != '/') {
        // Joined as if rooted, then made relative again, so that ".." cannot
        // climb out of a relative base.
        url.path = cleanRootedPath("/" + combined).substr(1);
    } else {
        url.path = cleanRootedPath(combined);
    }
    return url;
}

std::string BaseURL::toString() const {
    std::string out = scheme;
    out += "://";
    if (hasUserinfo) {
        out += userinfo;
        out += '@';
    }
    out += host;
    const std::string escaped = escapePath(path);
    if (!escaped.empty() && escaped.front() != '/')
        out += '/';
    out += escaped;
    if (hasQuery) {
        out += '?';
        out += rawQuery;
    }
    if (hasFragment && !fragment.empty()) {
        out += '#';
        out += fragment;
    }
    return out;
}

std::string withoutPassword(std::string_view url) {
    const auto authorityStart = url.find("//");
    if (authorityStart == std::string_view::npos)
        return std::string(url);
    const auto start = authorityStart + 2;
    const auto end = std::min(url.find_first_of("/?#", start), url.size());
    const auto at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    const auto colon = url.substr(start, at).find(':');
    if (colon == std::string_view::npos)
        return std::string(url);
    std::string out(url.substr(0, start + colon + 1));
    out += "***";
    out.append(url.substr(start + at));
    return out;
}

} // namespace mirevale::git
