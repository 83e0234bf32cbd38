#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirevale::git {

// The proxies that the HTTP clients use, as the environment names them:
// "HTTP_PROXY", "HTTPS_PROXY" and "NO_PROXY", or their lower-case forms.
// Nothing else configures a proxy; in particular "ALL_PROXY" is never read.
struct ProxySettings {
    std::string httpProxy;  // for http:// addresses; empty: none
    std::string httpsProxy; // for https:// addresses; empty: none
    std::string noProxy;    // hosts reached directly, written as NO_PROXY lists them

    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

    // Reads the variables through `lookup`; the upper-case form wins when it
    // is set and not empty.
    static ProxySettings fromLookup(const Lookup& lookup);
    // The process environment, read on first use and kept from then on.
    static const ProxySettings& environment();

    // The proxy for a request address, chosen by its scheme.
    std::string_view proxyFor(std::string_view url) const;
    // The hosts to reach directly, in curl's list form: NO_PROXY's entries and
    // the loopback addresses, which are never proxied.
    std::string directHosts() const;
};

} // namespace mirevale::git
