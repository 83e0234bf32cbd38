#include "git/bitbucket/WorkspaceFanOut.hpp"

#include "git/Slots.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

using mirevale::git::Slots;
using mirevale::git::bitbucket::ListingRun;
using mirevale::git::bitbucket::WorkspaceFanOut;
using mirevale::git::bitbucket::WorkspaceOutcome;

namespace {

struct HelperCase {
    const char* name;
    std::size_t helpers;       // helper threads of all accounts together
    std::size_t heldElsewhere; // taken by other accounts' listings
    std::size_t expectedAtOnce;
};

class WorkspaceHelpers : public ::testing::TestWithParam<HelperCase> {};

// An account lists at most its width at once, and no more than the helper
// threads the other accounts left free allow, plus its own thread; every
// workspace is listed either way, and the helpers are all given back.
TEST_P(WorkspaceHelpers, BoundWhatOneAccountListsAtOnce) {
    constexpr std::size_t Width = 6;
    constexpr std::size_t Workspaces = 14;
    const HelperCase& row = GetParam();
    Slots helpers(row.helpers);
    std::vector<Slots::Slot> elsewhere;
    for (std::size_t i = 0; i < row.heldElsewhere; ++i)
        elsewhere.push_back(*helpers.tryTake());

    std::vector<std::string> workspaces;
    for (std::size_t i = 0; i < Workspaces; ++i)
        workspaces.push_back("w" + std::to_string(i));

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t listing = 0;
    std::size_t listed = 0;
    std::size_t mostAtOnce = 0;
    std::set<std::string> seen;
    ListingRun run(1000);
    const auto status = WorkspaceFanOut::listEach(
        workspaces, Width, helpers, run, [&](const std::string& workspace) {
            std::unique_lock lock(mutex);
            seen.insert(workspace);
            mostAtOnce = std::max(mostAtOnce, ++listing);
            changed.notify_all();
            // Each round waits until it is as wide as it may be; the last
            // round has fewer workspaces left. The time-out only ends a run
            // that a fault would keep waiting for ever.
            changed.wait_for(lock, std::chrono::seconds(30), [&] {
                return listing >= std::min(row.expectedAtOnce, Workspaces - listed);
            });
            --listing;
            ++listed;
            changed.notify_all();
            return WorkspaceOutcome{};
        });

    EXPECT_FALSE(status);
    EXPECT_EQ(seen.size(), Workspaces);
    EXPECT_EQ(mostAtOnce, row.expectedAtOnce);
    elsewhere.clear();
    std::vector<Slots::Slot> all;
    while (auto slot = helpers.tryTake())
        all.push_back(std::move(*slot));
    EXPECT_EQ(all.size(), row.helpers);
}

INSTANTIATE_TEST_SUITE_P(WorkspaceFanOut, WorkspaceHelpers,
                         ::testing::Values(HelperCase{"AsWideAsItsWidth", 64, 0, 6},
                                           HelperCase{"FewerWhereOthersHoldTheHelpers", 64, 62, 3},
                                           HelperCase{"AloneWhereNoneIsFree", 64, 64, 1},
                                           HelperCase{"AloneWithoutHelpers", 0, 0, 1}),
                         [](const auto& info) { return info.param.name; });

} // namespace
