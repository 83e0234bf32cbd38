#pragma once

#include "domain/Account.hpp"
#include "domain/Expected.hpp"
#include "domain/MergeRequest.hpp"
#include "domain/Repository.hpp"
#include "git/ItemSink.hpp"

#include <vector>

namespace mirevale::git {

// What every provider client answers. One object serves every account of its
// provider, from several workers at once, so implementations keep no mutable
// state between calls.
class Client {
public:
    virtual ~Client() = default;

    // The account as the provider confirms it: the requested one with the user
    // name the provider reported.
    virtual domain::Expected<domain::Account> FetchAccount(domain::Account account) const = 0;

    // Hand a listing to `sink` page by page, on the calling thread. On failure
    // the pages already handed over belong to no answer: the caller drops them,
    // unless the failure says they stand (domain::Error::itemsStand): the
    // listing then left part of what it lists out, and says which.
    virtual domain::Status ListMergeRequests(const domain::Account& account,
                                             ItemSink<domain::MergeRequest>& sink) const = 0;
    virtual domain::Status ListRepositories(const domain::Account& account,
                                            ItemSink<domain::Repository>& sink) const = 0;

    // The whole listing; on failure nothing but the error.
    domain::Expected<std::vector<domain::MergeRequest>>
    FetchMergeRequests(domain::Account account) const;
    domain::Expected<std::vector<domain::Repository>>
    FetchRepositories(domain::Account account) const;
};

} // namespace mirevale::git
