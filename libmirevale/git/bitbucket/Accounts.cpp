#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Responses.hpp"

namespace mirevale::git::bitbucket {

domain::Expected<domain::Account> Client::FetchAccount(domain::Account account) const {
    auto address = buildURL(account, "user", {{"fields", "username,uuid"}});
    if (!address)
        return address.error();
    auto request = newRequest(account, std::move(*address));
    if (!request)
        return request.error();

    std::string username;
    std::string uuid;
    const auto failure = doRequest(account, *request, [&](domain::Expected<HttpResponse> answer) {
        if (!answer)
            return domain::Status(answer.error());
        auto response = readAccountResponse(answer->body);
        if (!response)
            return domain::Status(response.error());
        username = std::move(response->Username);
        uuid = std::move(response->UUID);
        return domain::Status();
    });
    if (failure)
        return *failure;
    // The name the workspaces' pull-request listings take; an account checked
    // without it asks for it when it lists them.
    if (!uuid.empty())
        account.UserUUID = std::move(uuid);
    if (!username.empty()) {
        account.Username = std::move(username);
        return account;
    }
    // An answer that names no user keeps the name the check was made with: the
    // credentials just worked with it, and an empty name would break them. An
    // account that signed in with its e-mail address has no such name, and
    // the accounts list and every error text would name it by nothing.
    if (!account.SignInName.empty() && account.Username.empty())
        return domain::wrapFront(domain::ErrUnexpectedResponse(), "account answer names no user");
    return account;
}

} // namespace mirevale::git::bitbucket
