#include "git/HttpExchange.hpp"

namespace mirevale::git {

domain::Expected<HttpResponse> handleResponse(domain::Expected<HttpResponse> answer) {
    return answer;
}

domain::Status doRequest(const HttpClient& client, const HttpRequest& request,
                         const HandleFunc& handle) {
    return handle(handleResponse(client.send(request)));
}

} // namespace mirevale::git
