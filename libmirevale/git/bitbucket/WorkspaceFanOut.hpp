#pragma once

#include "domain/Expected.hpp"
#include "git/Slots.hpp"
#include "git/bitbucket/ListingRun.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mirevale::git::bitbucket {

// How one workspace's listing ended.
struct WorkspaceOutcome {
    enum class Kind {
        Listed,
        // Refused before any of its items arrived (403 or 404): the access
        // was taken away since the workspaces were listed, or the workspace
        // admits no requests from here. The others still count.
        PassedOver,
        Failed,
    };
    Kind kind = Kind::Listed;
    domain::Status error;
};

// Lists an account's workspaces a few at a time, on the calling thread and a
// few worker threads of its own, so that a user in many workspaces waits
// about as many rounds as the widest workspace has pages, not one round per
// workspace. Each helper thread holds one of `helpers`, which every account
// shares: with many accounts listing at once, the ones that find none free
// list their workspaces on the calling thread alone.
//
// The first failure stops the others and is the account's. Workspaces passed
// over leave the account's list incomplete: its items stand beside an error
// that names them (domain::Error::itemsStand), so that nobody takes the list
// for the whole account. When every workspace was passed over, the first
// refusal is the account's failure: a token that lacks a scope is refused by
// every workspace alike.
class WorkspaceFanOut {
public:
    using ListWorkspace = std::function<WorkspaceOutcome(const std::string& workspace)>;

    static domain::Status listEach(const std::vector<std::string>& workspaces, std::size_t width,
                                   Slots& helpers, ListingRun& run, const ListWorkspace& list);
};

} // namespace mirevale::git::bitbucket
