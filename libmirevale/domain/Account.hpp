#pragma once

#include <string>

namespace mirevale::domain {

// Provider keys as accounts write them: exact and case-sensitive.
using Provider = std::string;

inline constexpr const char* ProviderGitHub = "github";
inline constexpr const char* ProviderGitLab = "gitlab";
inline constexpr const char* ProviderBitbucket = "bitbucket";

struct Account {
    std::string ID;
    std::string Provider;
    std::string Username;
    std::string URL;
    std::string Token;
    // The name the credentials sign in with, when it is not the user name: a
    // Bitbucket API token goes with the account's e-mail address. Empty for
    // accounts that sign in with "username".
    std::string SignInName;
    // The user's Bitbucket UUID, braces included, as the account check reported
    // it: the name the workspaces' pull-request listings take. Empty for
    // accounts checked before it was kept, and for the other providers.
    std::string UserUUID;

    bool operator==(const Account&) const = default;
};

} // namespace mirevale::domain
