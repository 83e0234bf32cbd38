#pragma once

#include "domain/Account.hpp"
#include "domain/Expected.hpp"
#include "domain/MergeRequest.hpp"
#include "domain/Repository.hpp"

#include <vector>

namespace mirevale::git {

// What every provider client answers. One object serves every account of its
// provider, from several workers at once, so implementations keep no mutable
// state between calls. On failure nothing but the error is returned.
class Client {
public:
    virtual ~Client() = default;

    // The account as the provider confirms it: the requested one with the user
    // name the provider reported.
    virtual domain::Expected<domain::Account> FetchAccount(domain::Account account) const = 0;
    virtual domain::Expected<std::vector<domain::MergeRequest>>
    FetchMergeRequests(domain::Account account) const = 0;
    virtual domain::Expected<std::vector<domain::Repository>>
    FetchRepositories(domain::Account account) const = 0;
};

} // namespace mirevale::git
