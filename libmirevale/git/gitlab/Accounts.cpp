#include "git/gitlab/Client.hpp"
#include "git/gitlab/Queries.hpp"

namespace mirevale::git::gitlab {

domain::Expected<domain::Account> Client::FetchAccount(domain::Account account) const {
    auto request = graphql_.newRequest(account, AccountQuery, Variables{});
    if (!request)
        return request.error();
    const domain::Status failure =
        graphql_.doRequest(*request, [&](domain::Expected<HttpResponse> answer) -> domain::Status {
            if (!answer)
                return answer.error();
            AccountResponseBody body;
            if (auto readFailure = parseBody(answer->body, body))
                return readFailure;
            // GitLab answers an unknown or expired token with data but no user.
            if (!body.currentUser)
                return domain::ErrUnauthorized();
            account.Username = body.currentUser->username;
            return {};
        });
    if (failure)
        return *failure;
    return account;
}

} // namespace mirevale::git::gitlab
