#include "git/bitbucket/Client.hpp"

#include <cctype>

namespace mirevale::git::bitbucket {

bool isBracedUUID(std::string_view text) {
    // "{" 8-4-4-4-12 hexadecimal digits "}", as Bitbucket writes a user's UUID.
    constexpr std::string_view shape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = text[i];
        if (shape[i] == 'x' ? !std::isxdigit(static_cast<unsigned char>(c)) : c != shape[i])
            return false;
    }
    return true;
}

domain::Error notAUUID(std::string_view uuid) {
    // Not the text itself: it may be anything of any length.
    return domain::wrapFront(domain::ErrUnexpectedResponse(),
                             "account answer's uuid is not a UUID in braces (" +
                                 std::to_string(uuid.size()) + " bytes)");
}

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
    // The name the workspaces' pull-request listings take, stored with the
    // account and put on every request: nothing but a UUID. An account checked
    // without it asks for it when it lists them.
    if (!user->UUID.empty()) {
        if (!isBracedUUID(user->UUID))
            return notAUUID(user->UUID);
        account.UserUUID = std::move(user->UUID);
    }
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
