#include "git/GraphQLClient.hpp"

namespace mirevale::git {

std::string buildGraphQLPayload(std::string_view, const std::optional<Variables>&) {
    return {};
}

domain::Status parseGraphQLBody(std::string_view,
                                const std::function<domain::Status(const bridge::Json&)>&) {
    return domain::Error("graphql reader not built");
}

GraphQLClient::GraphQLClient(std::shared_ptr<const HttpClient> client)
    : client_(std::move(client)) {}

domain::Expected<std::string> GraphQLClient::getURL(const domain::Account&) const {
    return domain::Error("not built");
}

domain::Expected<HttpRequest> GraphQLClient::newRequest(const domain::Account&, std::string_view,
                                                        const std::optional<Variables>&) const {
    return domain::Error("not built");
}

domain::Status GraphQLClient::doRequest(const HttpRequest& request,
                                        const HandleFunc& handle) const {
    return git::doRequest(*client_, request, handle);
}

domain::Status GraphQLClient::doPaginatedRequests(const domain::Account&, std::string_view,
                                                  const HandleFn&) const {
    return domain::Error("not built");
}

} // namespace mirevale::git
