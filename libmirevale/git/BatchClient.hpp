#pragma once

#include "git/Client.hpp"
#include "git/ListingCap.hpp"
#include "git/PartBuilder.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirevale::git {

template <class Item> struct BatchResult {
    std::vector<Item> items; // of the accounts that worked, in order of finishing
    domain::Status error;    // a joined error with one member per failed account
};

// Gives a new builder of what a caller keeps of one account's items, for each
// account; every item is then freed on the thread that made it.
template <class Item, class Part>
using Gather = std::function<std::unique_ptr<PartBuilder<Item, Part>>()>;

// Takes each account's part on the calling thread as it arrives, so that the
// caller can put the answer together while other accounts are still at work.
template <class Part> using Collect = std::function<void(Part&&)>;

// Runs the work of every account of a call at once, one worker per account, and
// gathers the items of the accounts that worked and the failures of the others.
class BatchClient {
public:
    using ClientTable = std::map<std::string, std::shared_ptr<const Client>, std::less<>>;

    // `maxListingBytes`: what one account's listing may hold (ListingCap.hpp).
    explicit BatchClient(ClientTable clients, std::size_t maxListingBytes = MaxListingBytes);

    BatchResult<domain::Repository>
    FetchRepositories(const std::vector<domain::Account>& accounts) const;
    BatchResult<domain::MergeRequest>
    FetchMergeRequests(const std::vector<domain::Account>& accounts) const;
    // The same, with each account's pages turned into a part by a builder from
    // `gather` and the part handed to `collect`; gives the joined error of the
    // accounts that failed.
    template <class Part>
    domain::Status FetchRepositories(const std::vector<domain::Account>& accounts,
                                     const Gather<domain::Repository, Part>& gather,
                                     const Collect<Part>& collect) const;
    template <class Part>
    domain::Status FetchMergeRequests(const std::vector<domain::Account>& accounts,
                                      const Gather<domain::MergeRequest, Part>& gather,
                                      const Collect<Part>& collect) const;
    domain::Expected<domain::Account> FetchAccount(const domain::Account& account) const;

private:
    domain::Expected<const Client*> getClient(std::string_view provider) const;

    template <class Item, class Part, class FetchStep>
    domain::Status fetch(const std::vector<domain::Account>& accounts, std::string_view context,
                         FetchStep step, const Gather<Item, Part>& gather,
                         const Collect<Part>& collect) const;

    ClientTable clients_;
    std::size_t maxListingBytes_;
};

} // namespace mirevale::git
