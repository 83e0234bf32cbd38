#pragma once

#include "git/Client.hpp"

namespace mirevale::git {

// Takes a provider's place in the client table until its client exists.
class StandInClient final : public Client {
public:
    domain::Expected<domain::Account> FetchAccount(domain::Account) const override {
        return notBuilt();
    }
    domain::Expected<std::vector<domain::MergeRequest>>
    FetchMergeRequests(domain::Account) const override {
        return notBuilt();
    }
    domain::Expected<std::vector<domain::Repository>>
    FetchRepositories(domain::Account) const override {
        return notBuilt();
    }

private:
    static domain::Error notBuilt() { return domain::Error("not built"); }
};

} // namespace mirevale::git
