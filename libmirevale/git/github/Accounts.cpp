#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"

#include <utility>

namespace mirevale::git::github {

domain::Expected<domain::Account> Client::FetchAccount(domain::Account account) const {
    auto request = graphql_.newRequest(account, AccountQuery, Variables{});
    if (!request)
        return request.error();
    // The handler runs on the exchange's worker while this call waits for it.
    accountResponseBody answer;
    const domain::Status failure = graphql_.doRequest(
        *request, [&](domain::Expected<HttpResponse> response) -> domain::Status {
            if (!response)
                return response.error();
            return parseGraphQLBody(response->body, [&](const json::Json& data) {
                return readAccountResponseBody(data, answer);
            });
        });
    if (failure)
        return *failure;
    account.Username = std::move(answer.Data.Viewer.Login);
    return account;
}

} // namespace mirevale::git::github
