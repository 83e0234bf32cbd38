#pragma once

#include <atomic>
#include <chrono>

namespace mirevale::testing {

// A clock the test moves by hand; read from any thread.
class FakeClock {
public:
    using Date = std::chrono::system_clock::time_point;

    Date now() const { return Date(std::chrono::seconds(seconds_.load())); }
    void advance(std::chrono::seconds by) { seconds_ += by.count(); }
    void set(std::chrono::seconds sinceEpoch) { seconds_ = sinceEpoch.count(); }

private:
    std::atomic<long long> seconds_{1'800'000'000};
};

} // namespace mirevale::testing
