#include "git/TransferLoop.hpp"

#include "LoopbackServer.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using mirevale::git::TransferLoop;
using mirevale::git::TransferLoopCalls;
using mirevale::git::TransferResult;
using mirevale::testing::LoopbackServer;

namespace {

using namespace std::chrono_literals;

// What the injected calls see and do. The calls are plain function pointers,
// so their state is the test process's; each test starts from a fresh one.
struct Injected {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> descriptors; // made by the real calls
    int waits = 0;
    int lastWait = -2; // the time-out of the latest wait; -2 before any
    int failedWaits = 0;
    int waitError = 0;     // set: each wait fails with it
    int interruptions = 0; // waits still to be interrupted
    bool refuseSockets = false;
    int failedStarts = 0; // starts still to be refused
    int epollControls = 0;
};

Injected* injected = nullptr;

class TransferLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        injected = &state;
    }
    void TearDown() override { injected = nullptr; }

    Injected state;
};

int recordedEpoll(int flags) {
    const int fd = epoll_create1(flags);
    std::lock_guard lock(injected->mutex);
    injected->descriptors.push_back(fd);
    return fd;
}

int recordedEventFd(unsigned initial, int flags) {
    const int fd = eventfd(initial, flags);
    std::lock_guard lock(injected->mutex);
    injected->descriptors.push_back(fd);
    return fd;
}

int failingEventFd(unsigned, int) {
    errno = EMFILE;
    return -1;
}

// The loop's own wake-up is the first descriptor it adds; every later one is
// a connection's socket.
int controlledEpollCtl(int epoll, int operation, int fd, epoll_event* event) {
    {
        std::lock_guard lock(injected->mutex);
        const bool connection = injected->epollControls++ > 0;
        if (connection && injected->refuseSockets && operation != EPOLL_CTL_DEL) {
            errno = ENOSPC;
            return -1;
        }
    }
    return epoll_ctl(epoll, operation, fd, event);
}

int failingEpollCtl(int, int, int, epoll_event*) {
    errno = ENOMEM;
    return -1;
}

CURLM* noMulti() {
    return nullptr;
}

int observedWait(int epoll, epoll_event* events, int count, int timeout) {
    {
        std::lock_guard lock(injected->mutex);
        ++injected->waits;
        injected->lastWait = timeout;
        if (injected->waitError != 0) {
            ++injected->failedWaits;
            errno = injected->waitError;
            return -1;
        }
        if (injected->interruptions > 0) {
            --injected->interruptions;
            errno = EINTR;
            return -1;
        }
    }
    injected->changed.notify_all();
    return epoll_wait(epoll, events, count, timeout);
}

CURLMcode refusingStart(CURLM* multi, CURL* easy) {
    {
        std::lock_guard lock(injected->mutex);
        if (injected->failedStarts > 0) {
            --injected->failedStarts;
            return CURLM_OUT_OF_MEMORY;
        }
    }
    return curl_multi_add_handle(multi, easy);
}

TransferLoopCalls observed() {
    TransferLoopCalls calls;
    calls.epollCreate = recordedEpoll;
    calls.eventFd = recordedEventFd;
    calls.epollCtl = controlledEpollCtl;
    calls.epollWait = observedWait;
    calls.addHandle = refusingStart;
    return calls;
}

bool isOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(size * count, '.');
    return size * count;
}

// A plain GET to the loopback server, never through a proxy.
struct Transfer {
    explicit Transfer(const std::string& url, long timeoutMs = 60000)
        : easy(curl_easy_init()) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    }
    ~Transfer() { curl_easy_cleanup(easy); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    long status() const {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    CURL* easy;
    std::string body;
};

// A server whose answers wait until the test lets them go; the wait is long
// only so that nothing hangs when a test fails.
struct HeldServer {
    HeldServer() {
        server.handle([this](const auto&, auto& response) {
            {
                std::lock_guard lock(mutex);
                ++arrived;
            }
            changed.notify_all();
            released.wait_for(60s);
            response.set_content("late", "text/plain");
        });
    }
    ~HeldServer() { release(); }

    void waitForArrivals(int count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 60s, [&] { return arrived >= count; });
    }
    void release() {
        std::call_once(releasedOnce, [this] { letGo.set_value(); });
    }

    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    std::once_flag releasedOnce;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    LoopbackServer server;
};

// The connections this process holds open to `port` on the loopback
// address: established ones, and those the server closed but we did not.
int openConnectionsTo(int port) {
    std::ifstream table("/proc/self/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        if (colon == std::string::npos)
            continue;
        const int remotePort = std::stoi(remote.substr(colon + 1), nullptr, 16);
        if (remotePort == port && (state == "01" || state == "08"))
            ++count;
    }
    return count;
}

// More transfers at once than the pool holds: each has a connection of its
// own while they run, and once they are over only the pool's stay open.
TEST_F(TransferLoopTest, ABurstLeavesOnlyThePoolOpen) {
    constexpr int Pool = 4;
    constexpr int Burst = 12;
    // Every request waits until the whole burst has arrived, so that all are
    // in flight at once; the waits are long only so that nothing hangs.
    std::mutex mutex;
    std::condition_variable allArrived;
    int arrivals = 0;
    LoopbackServer server(Burst + 4, 60s);
    server.handle([&](const auto&, auto& response) {
        std::unique_lock lock(mutex);
        ++arrivals;
        allArrived.notify_all();
        allArrived.wait_for(lock, 60s, [&] { return arrivals >= Burst; });
        response.set_content("ok", "text/plain");
    });
    TransferLoop loop(Pool);
    loop.start();

    std::vector<std::future<TransferResult>> results;
    std::vector<std::unique_ptr<Transfer>> transfers;
    for (int i = 0; i < Burst; ++i) {
        transfers.push_back(std::make_unique<Transfer>(server.baseURL() + "/" + std::to_string(i)));
        results.push_back(std::async(std::launch::async, [&loop, easy = transfers.back()->easy] {
            return loop.perform(easy);
        }));
    }
    for (auto& result : results) {
        const TransferResult done = result.get();
        EXPECT_EQ(done.code, CURLE_OK);
        EXPECT_TRUE(done.failure.empty()) << done.failure;
    }
    EXPECT_EQ(server.connections(), static_cast<std::size_t>(Burst));
    EXPECT_EQ(openConnectionsTo(server.port()), Pool);
}

TEST_F(TransferLoopTest, ReleasesTheEpollSetWhenTheWakeUpCannotBeHad) {
    TransferLoopCalls calls;
    calls.epollCreate = recordedEpoll;
    calls.eventFd = failingEventFd;
    try {
        TransferLoop loop(8, calls);
        FAIL() << "the loop was built";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("eventfd"), std::string::npos) << failure.what();
    }
    ASSERT_EQ(state.descriptors.size(), 1u);
    EXPECT_FALSE(isOpen(state.descriptors[0]));
}

TEST_F(TransferLoopTest, ReleasesBothDescriptorsWhenTheWakeUpCannotBeWatched) {
    TransferLoopCalls calls;
    calls.epollCreate = recordedEpoll;
    calls.eventFd = recordedEventFd;
    calls.epollCtl = failingEpollCtl;
    EXPECT_THROW(TransferLoop(8, calls), std::runtime_error);
    ASSERT_EQ(state.descriptors.size(), 2u);
    EXPECT_FALSE(isOpen(state.descriptors[0]));
    EXPECT_FALSE(isOpen(state.descriptors[1]));
}

TEST_F(TransferLoopTest, ReleasesBothDescriptorsWhenCurlHasNoMultiHandle) {
    TransferLoopCalls calls;
    calls.epollCreate = recordedEpoll;
    calls.eventFd = recordedEventFd;
    calls.multiInit = noMulti;
    EXPECT_THROW(TransferLoop(8, calls), std::runtime_error);
    ASSERT_EQ(state.descriptors.size(), 2u);
    EXPECT_FALSE(isOpen(state.descriptors[0]));
    EXPECT_FALSE(isOpen(state.descriptors[1]));
}

TEST_F(TransferLoopTest, ClosesItsDescriptorsWhenDestroyed) {
    {
        TransferLoop loop(8, observed());
        loop.start();
        LoopbackServer server;
        server.handle(
            [](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
        Transfer transfer(server.baseURL() + "/");
        const TransferResult result = loop.perform(transfer.easy);
        EXPECT_EQ(result.code, CURLE_OK);
        EXPECT_TRUE(result.failure.empty()) << result.failure;
    }
    ASSERT_EQ(state.descriptors.size(), 2u);
    EXPECT_FALSE(isOpen(state.descriptors[0]));
    EXPECT_FALSE(isOpen(state.descriptors[1]));
}

TEST_F(TransferLoopTest, ARefusedStartFailsThatTransferOnlyWithAClearError) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    TransferLoop loop(8, observed());
    loop.start();
    state.failedStarts = 1;

    Transfer refused(server.baseURL() + "/first");
    const TransferResult failed = loop.perform(refused.easy);
    EXPECT_NE(failed.code, CURLE_OK);
    EXPECT_NE(failed.failure.find("could not be started"), std::string::npos) << failed.failure;
    EXPECT_NE(failed.failure.find(curl_multi_strerror(CURLM_OUT_OF_MEMORY)), std::string::npos)
        << failed.failure;

    Transfer next(server.baseURL() + "/second");
    const TransferResult worked = loop.perform(next.easy);
    EXPECT_EQ(worked.code, CURLE_OK);
    EXPECT_TRUE(worked.failure.empty()) << worked.failure;
    EXPECT_EQ(next.status(), 200);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TransferLoopTest, ASocketEpollRefusesFailsItsTransferInsteadOfWaitingForTheTimeOut) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    TransferLoop loop(8, observed());
    loop.start();
    {
        std::lock_guard lock(state.mutex);
        state.refuseSockets = true;
    }
    Transfer refused(server.baseURL() + "/");
    const TransferResult failed = loop.perform(refused.easy);
    EXPECT_NE(failed.failure.find("could not be watched"), std::string::npos) << failed.failure;
    EXPECT_NE(failed.failure.find("epoll_ctl"), std::string::npos) << failed.failure;

    {
        std::lock_guard lock(state.mutex);
        state.refuseSockets = false;
    }
    Transfer next(server.baseURL() + "/");
    const TransferResult worked = loop.perform(next.easy);
    EXPECT_TRUE(worked.failure.empty()) << worked.failure;
    EXPECT_EQ(next.status(), 200);
}

// The server holds its answer far longer than the transfer may take: only
// curl's timer can end the transfer, and once the loop is idle curl asks for
// no timer at all, so the loop waits without a limit.
TEST_F(TransferLoopTest, CurlsTimerEndsATransferAndAnIdleLoopWaitsUnbounded) {
    HeldServer held;
    TransferLoop loop(8, observed());
    loop.start();

    Transfer slow(held.server.baseURL() + "/slow", 200);
    const TransferResult result = loop.perform(slow.easy);
    EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(result.failure.empty()) << result.failure;
    // Timed out while the server still held the answer.
    EXPECT_TRUE(slow.body.empty());
    int waitsDuringTransfer = 0;
    {
        std::lock_guard lock(state.mutex);
        waitsDuringTransfer = state.waits;
    }
    // A loop that spun or polled would have woken far more often.
    EXPECT_LT(waitsDuringTransfer, 50);

    std::unique_lock lock(state.mutex);
    const bool unbounded = state.changed.wait_for(lock, 30s, [&] { return state.lastWait == -1; });
    EXPECT_TRUE(unbounded) << "last wait: " << state.lastWait << " ms";
}

TEST_F(TransferLoopTest, AnInterruptedWaitIsWaitedAgain) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    TransferLoop loop(8, observed());
    loop.start();
    {
        std::lock_guard lock(state.mutex);
        state.interruptions = 3;
    }
    Transfer transfer(server.baseURL() + "/");
    const TransferResult result = loop.perform(transfer.easy);
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_TRUE(result.failure.empty()) << result.failure;
    EXPECT_EQ(transfer.status(), 200);
}

// A wait that fails for good would fail again at once: the loop stops, fails
// what it has and what it is given later, and waits no more.
TEST_F(TransferLoopTest, AFailedWaitStopsTheLoopAndFailsItsTransfers) {
    HeldServer held;
    TransferLoop loop(8, observed());
    loop.start();

    Transfer first(held.server.baseURL() + "/first");
    auto firstResult = std::async(std::launch::async, [&] { return loop.perform(first.easy); });
    held.waitForArrivals(1);
    {
        std::lock_guard lock(state.mutex);
        state.waitError = EBADF;
    }
    // A second transfer wakes the loop, whose next wait then fails.
    Transfer second(held.server.baseURL() + "/second");
    const TransferResult secondResult = loop.perform(second.easy);
    const TransferResult firstOutcome = firstResult.get();

    for (const TransferResult* result : {&firstOutcome, &secondResult}) {
        EXPECT_NE(result->code, CURLE_OK);
        EXPECT_NE(result->failure.find("transfer loop stopped"), std::string::npos)
            << result->failure;
        EXPECT_NE(result->failure.find("epoll_wait"), std::string::npos) << result->failure;
    }

    Transfer third(held.server.baseURL() + "/third");
    const TransferResult thirdResult = loop.perform(third.easy);
    EXPECT_NE(thirdResult.failure.find("transfer loop stopped"), std::string::npos)
        << thirdResult.failure;
    std::lock_guard lock(state.mutex);
    EXPECT_EQ(state.failedWaits, 1);
}

} // namespace
