#include "git/LoopAssignment.hpp"

#include "git/Transport.hpp"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <vector>

using mirevale::git::LoopAssignment;
using mirevale::git::Transport;

namespace {

// Affinities that a hash modulo the loops would all put on one loop.
std::size_t affinity(std::size_t account) {
    return account * 4 * 1000003;
}

struct SpreadCase {
    std::size_t loops;
    std::size_t accounts;
};

class EvenSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(EvenSpread, GivesEachLoopItsShareAndEachAccountItsLoopAgain) {
    const auto [loops, accounts] = GetParam();
    LoopAssignment assignment(loops, 4096);
    std::map<std::size_t, std::size_t> loopOf;
    std::vector<std::size_t> perLoop(loops, 0);
    for (std::size_t account = 0; account < accounts; ++account) {
        const std::size_t loop = assignment.loopOf(affinity(account));
        ASSERT_LT(loop, loops);
        loopOf[account] = loop;
        ++perLoop[loop];
    }
    const auto [fewest, most] = std::minmax_element(perLoop.begin(), perLoop.end());
    EXPECT_LE(*most - *fewest, 1u);
    // The next call, in another order.
    for (std::size_t account = accounts; account-- > 0;)
        EXPECT_EQ(assignment.loopOf(affinity(account)), loopOf[account]) << "account " << account;
}

INSTANTIATE_TEST_SUITE_P(LoopAssignment, EvenSpread,
                         ::testing::Values(SpreadCase{1, 10}, SpreadCase{4, 3}, SpreadCase{4, 50},
                                           SpreadCase{4, 200}, SpreadCase{3, 1000}));

TEST(LoopAssignment, ForgetsTheLeastRecentlySeenBeyondItsBound) {
    LoopAssignment assignment(2, 3);
    EXPECT_EQ(assignment.loopOf(affinity(1)), 0u);
    EXPECT_EQ(assignment.loopOf(affinity(2)), 1u);
    EXPECT_EQ(assignment.loopOf(affinity(3)), 0u);
    // Seen again, the first is the latest; the second is forgotten for the
    // fourth, which takes the loop with the fewest.
    EXPECT_EQ(assignment.loopOf(affinity(1)), 0u);
    EXPECT_EQ(assignment.loopOf(affinity(4)), 1u);
    EXPECT_EQ(assignment.loopOf(affinity(3)), 0u);
    EXPECT_EQ(assignment.loopOf(affinity(1)), 0u);
    // The second comes back as a newcomer and forgets the fourth; the fourth
    // comes back and forgets the third, whose loop then has the fewest.
    EXPECT_EQ(assignment.loopOf(affinity(2)), 1u);
    EXPECT_EQ(assignment.loopOf(affinity(4)), 0u);
}

TEST(LoopAssignment, ThreadsAtOnceAgreeOnEachAccountsLoop) {
    constexpr std::size_t Loops = 4;
    constexpr std::size_t Accounts = 64;
    LoopAssignment assignment(Loops, 4096);
    std::vector<std::vector<std::size_t>> seen(8, std::vector<std::size_t>(Accounts));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            for (std::size_t round = 0; round < 10; ++round)
                for (std::size_t account = 0; account < Accounts; ++account)
                    seen[t][(account + t) % Accounts] =
                        assignment.loopOf(affinity((account + t) % Accounts));
        });
    for (auto& thread : threads)
        thread.join();
    std::vector<std::size_t> perLoop(Loops, 0);
    for (std::size_t account = 0; account < Accounts; ++account) {
        for (const auto& thread : seen)
            EXPECT_EQ(thread[account], seen[0][account]) << "account " << account;
        ++perLoop[seen[0][account]];
    }
    EXPECT_EQ(std::set<std::size_t>(perLoop.begin(), perLoop.end()),
              std::set<std::size_t>{Accounts / Loops});
}

struct KeptCase {
    std::size_t openFiles;
    std::size_t kept;
};

class KeptConnections : public ::testing::TestWithParam<KeptCase> {};

// The transfers under way (two files each at most) and the kept connections
// leave the rest of the process at least as many files as are kept.
TEST_P(KeptConnections, FollowTheOpenFileLimit) {
    const auto [openFiles, kept] = GetParam();
    EXPECT_EQ(Transport::keptConnectionsFor(openFiles), kept);
    if (openFiles >= 1024) {
        EXPECT_LE(2 * Transport::MaxTransfers + 2 * kept, openFiles);
    }
}

INSTANTIATE_TEST_SUITE_P(Transport, KeptConnections,
                         ::testing::Values(KeptCase{0, Transport::MinKeptConnections},
                                           KeptCase{256, Transport::MinKeptConnections},
                                           KeptCase{1024, 256}, KeptCase{2048, 768},
                                           KeptCase{4096, Transport::MaxKeptConnections},
                                           KeptCase{65536, Transport::MaxKeptConnections},
                                           KeptCase{std::numeric_limits<std::size_t>::max(),
                                                    Transport::MaxKeptConnections}));

} // namespace
