#pragma once

#include "git/Client.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirevale::git {

template <class Item> struct BatchResult {
    std::vector<Item> items; // of the accounts that worked, in order of finishing
    domain::Status error;    // a joined error with one member per failed account
};

// Runs the work of every account of a call at once, one worker per account, and
// gathers the items of the accounts that worked and the failures of the others.
class BatchClient {
public:
    using ClientTable = std::map<std::string, std::shared_ptr<const Client>, std::less<>>;

    explicit BatchClient(ClientTable clients);

    BatchResult<domain::Repository>
    FetchRepositories(const std::vector<domain::Account>& accounts) const;
    BatchResult<domain::MergeRequest>
    FetchMergeRequests(const std::vector<domain::Account>& accounts) const;
    domain::Expected<domain::Account> FetchAccount(const domain::Account& account) const;

private:
    domain::Expected<const Client*> getClient(std::string_view provider) const;

    template <class Item, class FetchStep>
    BatchResult<Item> fetch(const std::vector<domain::Account>& accounts, std::string_view context,
                            FetchStep step) const;

    ClientTable clients_;
};

} // namespace mirevale::git
