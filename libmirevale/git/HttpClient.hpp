#pragma once

#include "domain/Expected.hpp"

#include <chrono>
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
    std::string url;  // the address that gave this answer, after any redirects
    std::string body; // decoded (decompressed) body
};

// One provider's HTTP client: its own time-out over each whole exchange, on the
// one transport that every client shares, so kept-alive connections are reused
// across pages, calls and providers. Safe to use from several threads at once.
class HttpClient {
public:
    explicit HttpClient(std::chrono::milliseconds timeout);

    std::chrono::milliseconds timeout() const { return timeout_; }

    // Sends the request and gives the answer of whatever status, or the
    // transport's failure (name resolution, connection, TLS, too many
    // redirects, the time-out, an answer too large to take).
    domain::Expected<HttpResponse> send(const HttpRequest& request) const;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace mirevale::git
