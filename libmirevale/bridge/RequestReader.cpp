#include "bridge/RequestReader.hpp"

#include "json/JsonReader.hpp"

#include <utility>

namespace mirevale::bridge {

using domain::Account;
using domain::Expected;
using domain::Status;
using json::Json;
using json::JsonInput;
using json::keyMatches;
using json::readArray;
using json::readJson;
using json::readObject;
using json::readString;

namespace {

Status readAccount(const Json& value, std::string_view field, Account& account) {
    const std::pair<std::string_view, std::string*> fields[] = {{"id", &account.ID},
                                                                {"provider", &account.Provider},
                                                                {"username", &account.Username},
                                                                {"url", &account.URL},
                                                                {"token", &account.Token},
                                                                {"signInName", &account.SignInName},
                                                                {"userUUID", &account.UserUUID}};
    return readObject(value, field, [&](std::string_view key, const Json& child) -> Status {
        for (const auto& [name, target] : fields)
            if (keyMatches(key, name))
                return readString(child, name, *target);
        return {};
    });
}

template <class Visit> Status readTopLevel(std::string_view text, Visit&& visit) {
    auto document = readJson(text, JsonInput::WholeText);
    if (!document)
        return document.error();
    return readObject(*document, "request", visit);
}

} // namespace

// A repeated key is read over the earlier value: an object's members merge, an
// array replaces the list, null empties a list and leaves an object as it was.
Expected<Account> readAccountRequest(std::string_view text) {
    Account account;
    const Status failure =
        readTopLevel(text, [&](std::string_view key, const Json& child) -> Status {
            return keyMatches(key, "account") ? readAccount(child, "account", account) : Status{};
        });
    if (failure)
        return *failure;
    return account;
}

Expected<std::vector<Account>> readAccountListRequest(std::string_view text) {
    std::vector<Account> accounts;
    const Status failure =
        readTopLevel(text, [&](std::string_view key, const Json& child) -> Status {
            if (!keyMatches(key, "accounts"))
                return {};
            accounts.clear();
            return readArray(child, "accounts", [&](const Json& element) -> Status {
                accounts.emplace_back();
                return readAccount(element, "accounts", accounts.back());
            });
        });
    if (failure)
        return *failure;
    return accounts;
}

} // namespace mirevale::bridge
