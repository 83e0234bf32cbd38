#pragma once

#include "domain/Account.hpp"
#include "domain/Error.hpp"

namespace mirevale::git {

// The cause tagged with the account it concerns. Only the account's id is kept:
// an error never carries a token.
inline domain::Error ClientError(const domain::Account& account, domain::Error cause) {
    return domain::Error::forAccount(account.ID, std::move(cause));
}

} // namespace mirevale::git
