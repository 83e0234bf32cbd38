#include "git/HttpExchange.hpp"

#include "domain/Base64.hpp"
#include "domain/Quote.hpp"
#include "git/BaseURL.hpp"
#include "json/JsonReader.hpp"

#include <utility>
#include <vector>

namespace mirevale::git {

domain::Expected<HttpResponse> handleResponse(domain::Expected<HttpResponse> answer) {
    if (!answer)
        return answer;
    const HttpResponse& response = *answer;
    if (response.status == 200)
        return answer;
    if (response.status == 401)
        return domain::ErrUnauthorized();
    return domain::wrapFront(domain::ErrUnexpectedResponse(),
                             "request to " + domain::quote(withoutPassword(response.url)) +
                                 " failed with status code " + std::to_string(response.status) +
                                 " and body " + domain::quote(response.body));
}

namespace {

// The secrets a request carries in its "Authorization" header: the credential
// as sent and, for basic authorization, the password inside it.
std::vector<std::string> secretsOf(const HttpRequest& request) {
    std::vector<std::string> secrets;
    for (const auto& [name, value] : request.headers) {
        if (!json::keyMatches(name, "Authorization"))
            continue;
        const auto space = value.find(' ');
        const std::string credential = space == std::string::npos ? value : value.substr(space + 1);
        if (!credential.empty())
            secrets.push_back(credential);
        if (value.rfind("Basic ", 0) == 0) {
            if (auto decoded = domain::base64Decode(credential)) {
                const auto colon = decoded->find(':');
                if (colon != std::string::npos && colon + 1 < decoded->size())
                    secrets.push_back(decoded->substr(colon + 1));
            }
        }
    }
    return secrets;
}

} // namespace

domain::Status doRequest(const HttpClient& client, const HttpRequest& request,
                         const HandleFunc& handle, const WatchAnswer& watch) {
    auto answer = client.send(request);
    if (answer && watch)
        watch(*answer);
    auto failure = handle(handleResponse(std::move(answer)));
    // A server may echo the request's credentials in an error page; they must
    // not travel on in an error text.
    if (failure)
        for (const auto& secret : secretsOf(request))
            failure = domain::redact(*failure, secret);
    return failure;
}

} // namespace mirevale::git
