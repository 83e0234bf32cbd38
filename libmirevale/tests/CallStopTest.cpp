#include "BitbucketCloud.hpp"
#include "mirevale/libmirevale.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::json;
using mirevale::testing::BitbucketCloud;

namespace {

constexpr const char* repositoriesQuery =
    "fields=values.uuid%2Cvalues.full_name%2Cvalues.links.html%2Cnext&pagelen=100&role=member";

std::string repositoriesTarget(const std::string& workspace) {
    return "/2.0/repositories/" + workspace + "?" + repositoriesQuery;
}

Json account(const std::string& id, const std::string& url) {
    return {{"id", id},
            {"provider", "bitbucket"},
            {"username", "alice"},
            {"url", url},
            {"token", "app-s3cret"},
            {"userUUID", "{00000000-0000-4000-8000-0000000000aa}"}};
}

// The caller's flag, as a C caller keeps it.
int askFlag(void* context) {
    return static_cast<std::atomic<bool>*>(context)->load() ? 1 : 0;
}

Json callUnlessStopped(const Json& request, std::atomic<bool>& stop) {
    const std::string text = request.dump();
    std::string copy = text;
    char* answer = getRepositoriesUnlessStopped(copy.data(), askFlag, &stop);
    EXPECT_NE(answer, nullptr);
    Json parsed = Json::parse(answer ? answer : "{}");
    std::free(answer);
    return parsed;
}

void expectEveryAccountStopped(const Json& answer, std::size_t accounts) {
    ASSERT_TRUE(answer["errors"].is_array()) << answer.dump();
    ASSERT_EQ(answer["errors"].size(), accounts) << answer.dump();
    for (const Json& error : answer["errors"])
        EXPECT_EQ(error["message"], "fetch repositories: call stopped") << answer.dump();
}

// A gate a server's answers wait at until the test opens it.
class Gate {
public:
    void waitHere() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return open_; });
    }
    void waitForArrival() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_ > 0; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

TEST(CallStop, AStoppedCallSendsNothing) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme"});
    std::atomic<bool> stop{true};
    Json answer = callUnlessStopped(
        {{"accounts", Json::array({account("A", bitbucket.url()), account("B", bitbucket.url())})}},
        stop);
    expectEveryAccountStopped(answer, 2);
    EXPECT_TRUE(answer["data"]["repositories"].is_null());
    EXPECT_TRUE(bitbucket.targets().empty());
}

// Stopped while a page is on its way: that page may arrive, no next one is asked for.
TEST(CallStop, NoPageIsAskedForOnceTheCallIsStopped) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme"});
    const std::string second = "/2.0/repositories/acme?page=2";
    bitbucket.answer(
        repositoriesTarget("acme"),
        BitbucketCloud::page(R"({"uuid":"{1}","full_name":"acme/one"})", bitbucket.url(second)));
    bitbucket.answer(second, BitbucketCloud::page(R"({"uuid":"{2}","full_name":"acme/two"})"));
    std::atomic<bool> stop{false};
    bitbucket.beforeEachAnswer([&](const httplib::Request& request) {
        if (request.target == repositoriesTarget("acme"))
            stop = true;
    });
    Json answer =
        callUnlessStopped({{"accounts", Json::array({account("A", bitbucket.url())})}}, stop);
    expectEveryAccountStopped(answer, 1);
    for (const auto& target : bitbucket.targets())
        EXPECT_NE(target, second);
}

// A transfer under way ends once the call is stopped, without its answer.
TEST(CallStop, ATransferUnderWayEndsWhenTheCallIsStopped) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme"});
    bitbucket.answer(repositoriesTarget("acme"), BitbucketCloud::page(""));
    Gate gate;
    bitbucket.beforeEachAnswer([&](const httplib::Request& request) {
        if (request.target == repositoriesTarget("acme"))
            gate.waitHere();
    });
    std::atomic<bool> stop{false};
    auto call = std::async(std::launch::async, [&] {
        return callUnlessStopped({{"accounts", Json::array({account("A", bitbucket.url())})}},
                                 stop);
    });
    gate.waitForArrival();
    stop = true;
    const bool ended = call.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    gate.open();
    ASSERT_TRUE(ended) << "the call went on after it was stopped";
    expectEveryAccountStopped(call.get(), 1);
}

// The plain list calls never stop; without a question the new ones work alike.
TEST(CallStop, WithoutAQuestionTheCallRunsToItsEnd) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme"});
    bitbucket.answer(repositoriesTarget("acme"),
                     BitbucketCloud::page(R"({"uuid":"{1}","full_name":"acme/one"})"));
    std::string request = Json{{"accounts", Json::array({account("A", bitbucket.url())})}}.dump();
    char* answer = getRepositoriesUnlessStopped(request.data(), nullptr, nullptr);
    ASSERT_NE(answer, nullptr);
    const Json parsed = Json::parse(answer);
    std::free(answer);
    EXPECT_TRUE(parsed["errors"].is_null()) << parsed.dump();
    EXPECT_EQ(parsed["data"]["repositories"].size(), 1u);
}

} // namespace
