#include "git/ProxySettings.hpp"

#include "domain/NoDestructor.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace mirevale::git {
namespace {

std::string firstSet(const ProxySettings::Lookup& lookup, const std::string& upper,
                     const std::string& lower) {
    for (const auto& name : {upper, lower}) {
        if (auto value = lookup(name); value && !value->empty())
            return *value;
    }
    return {};
}

std::string lowerScheme(std::string_view url) {
    const auto end = url.find("://");
    if (end == std::string_view::npos)
        return {};
    std::string scheme(url.substr(0, end));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

} // namespace

ProxySettings ProxySettings::fromLookup(const Lookup& lookup) {
    return ProxySettings{
        .httpProxy = firstSet(lookup, "HTTP_PROXY", "http_proxy"),
        .httpsProxy = firstSet(lookup, "HTTPS_PROXY", "https_proxy"),
        .noProxy = firstSet(lookup, "NO_PROXY", "no_proxy"),
    };
}

const ProxySettings& ProxySettings::environment() {
    static domain::NoDestructor<ProxySettings> settings(
        fromLookup([](const std::string& name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name.c_str()))
                return std::string(value);
            return std::nullopt;
        }));
    return *settings;
}

std::string_view ProxySettings::proxyFor(std::string_view url) const {
    const std::string scheme = lowerScheme(url);
    if (scheme == "https")
        return httpsProxy;
    if (scheme == "http")
        return httpProxy;
    return {};
}

std::string ProxySettings::directHosts() const {
    // curl matches each entry against every host it connects to, redirect
    // targets included; loopback stays direct whatever the environment says.
    // curl takes "*" only as the whole list, and wants no blanks.
    std::string hosts = "localhost,127.0.0.0/8,::1";
    std::size_t start = 0;
    while (start <= noProxy.size()) {
        auto end = noProxy.find(',', start);
        if (end == std::string::npos)
            end = noProxy.size();
        std::string_view entry(noProxy.data() + start, end - start);
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.front())))
            entry.remove_prefix(1);
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.back())))
            entry.remove_suffix(1);
        if (entry == "*")
            return "*";
        if (!entry.empty())
            hosts.append(",").append(entry);
        start = end + 1;
    }
    return hosts;
}

} // namespace mirevale::git
