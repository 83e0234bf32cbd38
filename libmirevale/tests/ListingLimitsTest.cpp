// Servers that never end a listing, through the batch client and the real
// provider clients: one that keeps sending pages meets the listing cap, one
// that never answers meets the listing's time limit, and the account fails
// with the limit's error rather than an exchange's time-out. The limits are
// set by the tests, so that they are reached quickly on any machine.
#include "LoopbackServer.hpp"
#include "git/BatchClient.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/github/Client.hpp"
#include "git/gitlab/Client.hpp"
#include "json/MallocText.hpp"
#include "repositories/Handler.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>

using namespace mirevale;
using domain::Account;
using mirevale::testing::LoopbackServer;

namespace {

using namespace std::chrono_literals;

std::shared_ptr<const git::HttpClient> httpClient(std::chrono::milliseconds timeout) {
    return std::make_shared<git::HttpClient>(timeout, git::ProxySettings{});
}

// The three providers as the library makes them, with their own time-outs.
git::BatchClient::ClientTable providers() {
    git::BatchClient::ClientTable clients;
    clients.emplace("github", std::make_shared<git::github::Client>(httpClient(10s)));
    clients.emplace("gitlab", std::make_shared<git::gitlab::Client>(httpClient(10s)));
    clients.emplace("bitbucket", std::make_shared<git::bitbucket::Client>(httpClient(30s)));
    return clients;
}

// 100 repositories with names of 4 KB: a page of about 400 KB that says
// another follows.
std::string endlessPage(int number) {
    const std::string name(4'000, 'x');
    std::string page = R"({"data":{"viewer":{"repositories":{"nodes":[)";
    for (int i = 0; i < 100; ++i) {
        page += std::string(i ? "," : "") + R"({"id":"R)" + std::to_string(number) + "-" +
                std::to_string(i) + R"(","nameWithOwner":"o/)" + name +
                R"(","url":"https://g/o/r"})";
    }
    return page + R"(],"pageInfo":{"endCursor":"c)" + std::to_string(number) +
           R"(","hasNextPage":true},"totalCount":100000000}}}})";
}

const std::string quietPage =
    R"({"data":{"viewer":{"repositories":{"nodes":[)"
    R"({"id":"Ra","nameWithOwner":"o/a","url":"https://g/o/a"},)"
    R"({"id":"Rb","nameWithOwner":"o/b","url":"https://g/o/b"}],)"
    R"("pageInfo":{"endCursor":null,"hasNextPage":false},"totalCount":2}}}})";

std::string githubAccount(const std::string& id, const std::string& url) {
    return R"({"id":")" + id + R"(","provider":"github","username":"u","url":")" + url +
           R"(","token":"s3cret"})";
}

// Through the handler behind getRepositories, with a cap of 1 MiB: the
// endless account fails after a few pages, its items are in no answer, and
// the other account's items arrive.
TEST(ListingLimits, AnEndlessListingFailsItsAccountAtTheCapAndTheOthersArrive) {
    LoopbackServer server;
    std::atomic<int> endlessPages{0};
    server.handle([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/endless/graphql")
            response.set_content(endlessPage(++endlessPages), "application/json");
        else
            response.set_content(quietPage, "application/json");
    });
    const git::BatchClient client(providers(), {.maxBytes = std::size_t(1) << 20});
    const repositories::Handler handler(client);

    const json::MallocText answer =
        handler.Get(R"({"accounts":[)" + githubAccount("ENDLESS", server.baseURL() + "/endless") +
                    "," + githubAccount("QUIET", server.baseURL() + "/quiet") + "]}");

    ASSERT_TRUE(answer);
    const std::string text(answer.get());
    EXPECT_NE(text.find(R"({"message":"fetch repositories: listing stopped after 1 MiB of )"
                        R"(items","code":0,"accountID":"ENDLESS"})"),
              std::string::npos)
        << text.substr(0, 400);
    EXPECT_NE(text.find(R"("accountID":"QUIET","name":"o/a")"), std::string::npos);
    EXPECT_NE(text.find(R"("accountID":"QUIET","name":"o/b")"), std::string::npos);
    EXPECT_EQ(text.find("xxxx"), std::string::npos) << "the endless account's items arrived";
    // Stopped by the cap, long before the page cap.
    EXPECT_LE(endlessPages.load(), 4);
}

// A server that holds every answer until the test is over.
struct SilentServer {
    SilentServer() {
        server.handle([this](const httplib::Request&, httplib::Response& response) {
            // Long only so that nothing hangs when a test fails.
            released.wait_for(120s);
            response.status = 503;
        });
    }
    ~SilentServer() { letGo.set_value(); }

    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    LoopbackServer server;
};

enum class Operation { Repositories, MergeRequests };

struct SilentCase {
    const char* name;
    const char* provider;
    Operation operation;
};

class TimeLimit : public ::testing::TestWithParam<SilentCase> {};

// The exchange under way when the time runs out ends then, well before the
// provider's own time-out, so the account fails with the limit's error.
TEST_P(TimeLimit, EndsTheExchangeUnderWayAndFailsTheAccount) {
    const SilentCase& row = GetParam();
    SilentServer silent;
    const git::BatchClient client(providers(), {.maxTime = 300ms});
    const Account account{"A", row.provider, "alice", silent.server.baseURL() + "/api", "t0ken"};

    const bool repositories = row.operation == Operation::Repositories;
    const domain::Status error = repositories ? client.FetchRepositories({account}).error
                                              : client.FetchMergeRequests({account}).error;

    ASSERT_TRUE(error);
    ASSERT_EQ(error->causes().size(), 1u);
    const domain::Error& failure = error->causes()[0];
    EXPECT_EQ(failure.message(),
              std::string(repositories ? "fetch repositories" : "fetch merge requests") +
                  ": listing stopped after 300 ms");
    EXPECT_EQ(failure.accountID(), "A");
    EXPECT_EQ(failure.code(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ListingLimits, TimeLimit,
    ::testing::Values(SilentCase{"GitHubRepositories", "github", Operation::Repositories},
                      SilentCase{"GitHubPullRequests", "github", Operation::MergeRequests},
                      SilentCase{"GitLabProjects", "gitlab", Operation::Repositories},
                      SilentCase{"GitLabMergeRequests", "gitlab", Operation::MergeRequests},
                      SilentCase{"BitbucketRepositories", "bitbucket", Operation::Repositories},
                      SilentCase{"BitbucketPullRequests", "bitbucket", Operation::MergeRequests}),
    [](const auto& info) { return info.param.name; });

} // namespace
