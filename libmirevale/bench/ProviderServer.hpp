#pragma once

#include "ProviderModel.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace mirevale::bench {

// Counted by the server, read by the process that runs the library: kept in
// memory that both processes share, so only lock-free atomics.
struct ServerCounters {
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> requests{0};
    // When the latest answer was handed to the system, on the monotonic clock
    // both processes share.
    std::atomic<std::int64_t> lastAnswerNs{0};

    void answered(std::chrono::steady_clock::time_point when);
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// A small HTTP/1.1 server on 127.0.0.1 that answers every request after a
// fixed delay, holding any number of kept-alive connections at once on a few
// event-loop threads; it never closes a connection itself. Meant to run in a
// process of its own, so that its work never counts as the library's.
class ProviderServer {
public:
    ProviderServer(ProviderModel model, std::chrono::microseconds latency,
                   ServerCounters& counters);
    ~ProviderServer();
    ProviderServer(const ProviderServer&) = delete;
    ProviderServer& operator=(const ProviderServer&) = delete;

    // Binds a free port on 127.0.0.1 and gives it.
    int listen();
    // Serves on `threads` event loops until the process ends.
    [[noreturn]] void serve(int threads);

private:
    class Loop;

    ProviderModel model_;
    std::chrono::microseconds latency_;
    ServerCounters& counters_;
    int listener_ = -1;
    int port_ = 0;
};

} // namespace mirevale::bench
