// A server that never answers, through the batch client and the real provider
// clients: the listing meets its time limit, and the account fails with the
// limit's error rather than an exchange's time-out. The limit is set by the
// test, so that it is reached quickly.
#include "LoopbackServer.hpp"
#include "git/BatchClient.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/github/Client.hpp"
#include "git/gitlab/Client.hpp"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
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
