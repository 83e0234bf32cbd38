#pragma once

#include "domain/Expected.hpp"
#include "git/ProxySettings.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace mirevale::git {

struct HttpRequest {
    std::string method; // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct HttpResponse {
    long status = 0;
    std::string url;  // the address that gave this answer, after any redirects; password masked
    std::string body; // decoded (decompressed) body; see the limits below
};

// One provider's HTTP client: its own time-out over each whole exchange, on the
// one transport that every client shares, so kept-alive connections are reused
// across pages, calls and providers. Safe to use from several threads at once.
class HttpClient {
public:
    // A status-200 body larger than this fails the exchange (code 0).
    static constexpr std::size_t MaxBody = 32 * 1024 * 1024;
    // Of any other status's body only this much is kept; reading stops there.
    static constexpr std::size_t MaxFailureBody = 64 * 1024;

    // Proxies from the process environment.
    explicit HttpClient(std::chrono::milliseconds timeout);
    // `connectTo` sends requests for a host to another address, in curl's
    // "host:port:address:port" form: for tests that must not resolve names.
    HttpClient(std::chrono::milliseconds timeout, ProxySettings proxies,
               std::vector<std::string> connectTo = {});

    std::chrono::milliseconds timeout() const { return timeout_; }

    // Sends the request and gives the answer of whatever status, or the
    // transport's failure (name resolution, connection, TLS, too many
    // redirects, the time-out, an answer too large to take).
    domain::Expected<HttpResponse> send(const HttpRequest& request) const;

private:
    std::chrono::milliseconds timeout_;
    ProxySettings proxies_;
    std::vector<std::string> connectTo_;
};

} // namespace mirevale::git
