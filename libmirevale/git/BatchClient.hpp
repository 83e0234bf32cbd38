#pragma once

#include "git/CallStop.hpp"
#include "git/Client.hpp"
#include "git/ListingLimits.hpp"
#include "git/PartBuilder.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirevale::git {

template <class Item> struct BatchResult {
    // Of the accounts that worked, and of those whose listing left part out
    // but kept what it listed; in order of finishing.
    std::vector<Item> items;
    domain::Status error; // a joined error with one member per failed account
};

// Gives a new builder of what a caller keeps of one account's items, for each
// account; every item is then freed on the thread that made it.
template <class Item, class Part>
using Gather = std::function<std::unique_ptr<PartBuilder<Item, Part>>()>;

// Takes each account's part on the calling thread as it arrives, so that the
// caller can put the answer together while other accounts are still at work.
template <class Part> using Collect = std::function<void(Part&&)>;

// Runs the work of the accounts of a call side by side, up to the limits'
// number at once, each on a worker of its own, and gathers the items of the
// accounts that worked and the failures of the others. Each account's listing
// is bounded in size and in time (ListingLimits.hpp); the time counts from
// when a worker takes the account up.
class BatchClient {
public:
    using ClientTable = std::map<std::string, std::shared_ptr<const Client>, std::less<>>;

    explicit BatchClient(ClientTable clients, ListingLimits limits = {});

    BatchResult<domain::Repository>
    FetchRepositories(const std::vector<domain::Account>& accounts) const;
    BatchResult<domain::MergeRequest>
    FetchMergeRequests(const std::vector<domain::Account>& accounts) const;
    // The same, with each account's pages turned into a part by a builder from
    // `gather` and the part handed to `collect`; gives the joined error of the
    // accounts that failed. Once `stop` (if any) says so, no account is taken
    // up, no request sent and no transfer waited for: the accounts not done
    // fail with "call stopped".
    using Stop = std::shared_ptr<const CallStop>;
    template <class Part>
    domain::Status FetchRepositories(const std::vector<domain::Account>& accounts,
                                     const Gather<domain::Repository, Part>& gather,
                                     const Collect<Part>& collect, const Stop& stop = {}) const;
    template <class Part>
    domain::Status FetchMergeRequests(const std::vector<domain::Account>& accounts,
                                      const Gather<domain::MergeRequest, Part>& gather,
                                      const Collect<Part>& collect, const Stop& stop = {}) const;
    domain::Expected<domain::Account> FetchAccount(const domain::Account& account) const;

private:
    domain::Expected<const Client*> getClient(std::string_view provider) const;

    template <class Item, class Part, class FetchStep>
    domain::Status fetch(const std::vector<domain::Account>& accounts, std::string_view context,
                         FetchStep step, const Gather<Item, Part>& gather,
                         const Collect<Part>& collect, const Stop& stop) const;

    ClientTable clients_;
    ListingLimits limits_;
};

} // namespace mirevale::git
