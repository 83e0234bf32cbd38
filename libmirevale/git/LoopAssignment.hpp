#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace mirevale::git {

// Which transfer loop each account's transfers go to. An account keeps the
// loop it was given, so its connection waits there for its next page and its
// next call; a new account goes to the loop with the fewest, so each loop
// serves its share and no more (a hash would pile several on one loop, beyond
// its share of the kept connections). Accounts are told apart by an affinity
// that stands for their origin and credential. Only the most recently seen
// are remembered, so that the table stays bounded whatever a process lists;
// one forgotten gets a loop anew. Safe to use from several threads at once.
class LoopAssignment {
public:
    // `loops` at least 1; `remembered` at least 1.
    LoopAssignment(std::size_t loops, std::size_t remembered);

    LoopAssignment(const LoopAssignment&) = delete;
    LoopAssignment& operator=(const LoopAssignment&) = delete;

    // The loop, below `loops`, of the account with this affinity.
    std::size_t loopOf(std::size_t affinity);

private:
    struct Account {
        std::size_t affinity;
        std::size_t loop;
    };

    const std::size_t remembered_;
    std::mutex mutex_;
    std::vector<std::size_t> accountsOf_; // per loop, the accounts remembered there
    std::list<Account> recent_;           // the latest seen first
    std::unordered_map<std::size_t, std::list<Account>::iterator> byAffinity_;
};

} // namespace mirevale::git
