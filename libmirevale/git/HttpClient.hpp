#pragma once

#include "domain/Expected.hpp"
#include "git/Deadline.hpp"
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
    // When the listing this request belongs to must be over; unset for a
    // request of its own.
    Deadline deadline;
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
    // redirects, the time-out, an answer too large to take). A request with a
    // deadline ends by it: past it, nothing is sent; the wait for the
    // transport's room and the exchange's time-out are cut to the time left;
    // and reaching it gives the deadline's own error.
    domain::Expected<HttpResponse> send(const HttpRequest& request) const;

private:
    std::chrono::milliseconds timeout_;
    ProxySettings proxies_;
    std::vector<std::string> connectTo_;
};

} // namespace mirevale::git
