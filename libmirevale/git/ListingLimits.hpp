#pragma once

#include "git/ListingCap.hpp"

#include <chrono>
#include <cstddef>

namespace mirevale::git {

// How long one account's listing may take: 10 minutes, which no real account
// comes near. The largest real accounts list a few hundred pages of 100
// (30,000 repositories are 300 pages); GitHub and GitLab answer these small
// pages in well under a second, so even GitHub's page cap of 1,000 pages at
// 0.5 s each stays under 9 minutes, and Bitbucket, at 1-2 s a page, lists
// its largest workspaces (about 10,000 repositories) in a few minutes. It is
// also 60 of GitHub's and GitLab's exchange time-outs and 20 of Bitbucket's,
// so a few slow pages never fail a listing. Without it a server that answers
// slowly and always reports a next page held every account's results back for
// hours (1,000 pages at up to 30 s each).
inline constexpr std::chrono::milliseconds MaxListingTime = std::chrono::minutes(10);

// How many accounts a call lists at once, each on a worker thread of its own;
// the others wait for a worker. Far above the accounts a user has, so a call
// takes as long as its slowest account, yet a few thousand accounts need no
// more threads than this.
inline constexpr std::size_t MaxParallelAccounts = 256;

// What a batch client allows each account's listing; tests set smaller ones.
struct ListingLimits {
    std::size_t maxBytes = MaxListingBytes;
    std::chrono::milliseconds maxTime = MaxListingTime;
    std::size_t parallelAccounts = MaxParallelAccounts;
};

} // namespace mirevale::git
