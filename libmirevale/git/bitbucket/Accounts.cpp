#include "git/bitbucket/Client.hpp"

namespace mirevale::git::bitbucket {

domain::Expected<AccountResponse> Client::fetchUser(const domain::Account& account,
                                                    std::string_view fields,
                                                    const Deadline& deadline) const {
    auto address = buildURL(account, "user", {{"fields", std::string(fields)}});
    if (!address)
        return address.error();
    auto request = newRequest(account, std::move(*address));
    if (!request)
        return request.error();
    request->deadline = deadline;
    AccountResponse user;
    const auto failure = doRequest(account, *request, [&](domain::Expected<HttpResponse> answer) {
        if (!answer)
            return domain::Status(answer.error());
        auto response = readAccountResponse(answer->body);
        if (!response)
            return domain::Status(response.error());
        user = std::move(*response);
        return domain::Status();
    });
    if (failure)
        return *failure;
    return user;
}

domain::Expected<domain::Account> Client::FetchAccount(domain::Account account) const {
    auto user = fetchUser(account, "username,uuid");
    if (!user)
        return user.error();
    // The name the workspaces' pull-request listings take; an account checked
    // without it asks for it when it lists them.
    if (!user->UUID.empty())
        account.UserUUID = std::move(user->UUID);
    if (!user->Username.empty()) {
        account.Username = std::move(user->Username);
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
