#include "git/Slots.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using mirevale::git::Deadline;
using mirevale::git::Slots;

namespace {

using namespace std::chrono_literals;

// The slots are all held for good: a request with a deadline gives up then.
TEST(Slots, AWaitEndsAtTheDeadlineWhenNoneIsFreed) {
    Slots slots(2);
    const auto first = slots.take({});
    const auto second = slots.take({});
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(slots.take(Deadline::after(50ms)));
    EXPECT_FALSE(slots.take(Deadline::after(0ms)));
}

// A stopped call waits no longer for room, though no slot is freed.
TEST(Slots, AWaitEndsWhenTheCallIsStopped) {
    Slots slots(1);
    const auto held = slots.take({});
    ASSERT_TRUE(held);
    std::atomic<bool> stop{false};
    const auto stoppable = Deadline().stoppedBy(
        std::make_shared<mirevale::git::CallStop>([&] { return stop.load(); }));
    std::atomic<bool> gaveUp{false};
    std::thread waiter([&] { gaveUp = !slots.take(stoppable).has_value(); });
    stop = true;
    waiter.join();
    EXPECT_TRUE(gaveUp.load());
}

TEST(Slots, ADroppedSlotLetsTheNextIn) {
    Slots slots(1);
    std::optional<Slots::Slot> held = slots.take({});
    ASSERT_TRUE(held);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        const auto slot = slots.take({});
        taken = slot.has_value();
    });
    held.reset();
    waiter.join();
    EXPECT_TRUE(taken.load());
    // And that one was given back in turn.
    EXPECT_TRUE(slots.take(Deadline::after(0ms)));
}

// Many threads taking and dropping slots never hold more than there are.
TEST(Slots, NeverMoreHeldThanThereAre) {
    constexpr int Capacity = 3;
    Slots slots(Capacity);
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto slot = slots.take({});
                const int now = ++holding;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --holding;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(most.load(), Capacity);
    EXPECT_GE(most.load(), 1);
}

} // namespace
