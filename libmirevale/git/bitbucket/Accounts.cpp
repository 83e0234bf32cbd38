#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Responses.hpp"

namespace mirevale::git::bitbucket {

domain::Expected<domain::Account> Client::FetchAccount(domain::Account account) const {
    auto address = buildURL(account, "user", {{"fields", "username"}});
    if (!address)
        return address.error();
    auto request = newRequest(account, std::move(*address));
    if (!request)
        return request.error();

    std::string username;
    const auto failure = doRequest(account, *request, [&](domain::Expected<HttpResponse> answer) {
        if (!answer)
            return domain::Status(answer.error());
        auto response = readAccountResponse(answer->body);
        if (!response)
            return domain::Status(response.error());
        username = std::move(response->Username);
        return domain::Status();
    });
    if (failure)
        return *failure;
    if (!username.empty()) {
        account.Username = std::move(username);
        return account;
    }
    // An answer that names no user keeps the name the check was made with: the
    // credentials just worked with it, and an empty name would break them. An
    // account that signed in with its e-mail address has no such name, and
    // without one its pull requests cannot be asked for.
    if (!account.SignInName.empty() && account.Username.empty())
        return domain::wrapFront(domain::ErrUnexpectedResponse(), "account answer names no user");
    return account;
}

} // namespace mirevale::git::bitbucket
