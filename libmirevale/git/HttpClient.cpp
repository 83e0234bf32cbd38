#include "git/HttpClient.hpp"

namespace mirevale::git {

HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : timeout_(timeout) {}

domain::Expected<HttpResponse> HttpClient::send(const HttpRequest&) const {
    return domain::Error("http transport not built");
}

} // namespace mirevale::git
