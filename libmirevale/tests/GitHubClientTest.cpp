#include "LibraryCall.hpp"
#include "LoopbackServer.hpp"
#include "domain/Base64.hpp"
#include "git/GraphQLClient.hpp"
#include "git/github/Queries.hpp"
#include "mirevale/libmirevale.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;
using mirevale::testing::LoopbackServer;
namespace domain = mirevale::domain;
namespace git = mirevale::git;

namespace {

using Call = mirevale::testing::LibraryFunction;

constexpr auto call = mirevale::testing::callLibrary;

Json account(const std::string& id, const std::string& url, const std::string& token) {
    return Json{{"id", id},
                {"provider", "github"},
                {"username", "someone"},
                {"url", url},
                {"token", token}};
}

template <class... Accounts> std::string accountsRequest(const Accounts&... accounts) {
    Json list = Json::array();
    (list.push_back(accounts), ...);
    return Json{{"accounts", list}}.dump();
}

// The "afterCursor" variable of a recorded request: null or the cursor.
Json afterCursor(const LoopbackServer::Recorded& request) {
    const Json body = Json::parse(request.body);
    return body.at("variables").at("afterCursor");
}

Json afterCursor(const httplib::Request& request) {
    return Json::parse(request.body).at("variables").at("afterCursor");
}

void answerJson(httplib::Response& response, const Json& body) {
    response.set_content(body.dump(), "application/json");
}

Json page(const char* connection, Json nodes, std::optional<std::string> endCursor,
          bool hasNextPage, Json totalCount) {
    return Json{{"data",
                 {{"viewer",
                   {{connection,
                     {{"nodes", std::move(nodes)},
                      {"pageInfo",
                       {{"endCursor", endCursor ? Json(*endCursor) : Json(nullptr)},
                        {"hasNextPage", hasNextPage}}},
                      {"totalCount", std::move(totalCount)}}}}}}}};
}

Json repositoryNodes(int first, int count) {
    Json nodes = Json::array();
    for (int i = first; i < first + count; ++i)
        nodes.push_back({{"id", "R_" + std::to_string(i)},
                         {"nameWithOwner", "owner/repo-" + std::to_string(i)},
                         {"url", "https://github.example/owner/repo-" + std::to_string(i)}});
    return nodes;
}

// Headers that the transport adds, and the peer addresses that the test server
// files among them; everything else must be one of the three the client sets.
const std::set<std::string> transportHeaders = {"host",           "user-agent",  "accept-encoding",
                                                "content-length", "remote_addr", "remote_port",
                                                "local_addr",     "local_port"};

void expectGraphQLRequest(const LoopbackServer::Recorded& request, const std::string& path,
                          const std::string& token) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, path);
    std::multiset<std::string> own;
    for (const auto& [name, value] : request.headers) {
        if (name == "authorization") {
            EXPECT_EQ(value, "Bearer " + token);
        } else {
            // The token goes in the one header meant for it and nowhere else.
            EXPECT_EQ(value.find(token), std::string::npos) << name;
        }
        if (name == "content-type") {
            EXPECT_EQ(value, "application/json");
        } else if (name == "accept") {
            EXPECT_EQ(value, "application/json; charset=utf-8");
        }
        if (!transportHeaders.contains(name))
            own.insert(name);
    }
    EXPECT_EQ(own, (std::multiset<std::string>{"accept", "authorization", "content-type"}));
    EXPECT_EQ(request.body.find(token), std::string::npos);
    EXPECT_EQ(request.target.find(token), std::string::npos);
}

// Base addresses: GitHub's cloud form, and a self-hosted one under "/api".
class GitHubClient : public ::testing::TestWithParam<std::string> {
protected:
    std::string base() const { return server.baseURL() + GetParam(); }
    std::string graphqlPath() const { return GetParam() + "/graphql"; }

    LoopbackServer server;
};

INSTANTIATE_TEST_SUITE_P(BaseAddresses, GitHubClient, ::testing::Values("", "/api"),
                         [](const auto& info) { return info.param.empty() ? "Cloud" : "Api"; });

TEST_P(GitHubClient, AccountCheckReportsTheLogin) {
    server.handle([](const httplib::Request&, httplib::Response& response) {
        answerJson(response, {{"data", {{"viewer", {{"login", "octo-cat"}}}}}});
    });
    const Json sent = account("A1", base(), "tok-123");
    const std::string answer = call(getAccount, Json{{"account", sent}}.dump());

    Json confirmed = sent;
    confirmed["username"] = "octo-cat";
    EXPECT_EQ(answer, Json({{"errors", nullptr}, {"data", {{"account", confirmed}}}}).dump());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    expectGraphQLRequest(requests[0], graphqlPath(), "tok-123");
    EXPECT_EQ(requests[0].body,
              git::buildGraphQLPayload(git::github::AccountQuery, git::Variables{}));
    EXPECT_EQ(requests[0].body.size(), 69u);
}

TEST_P(GitHubClient, AccountCheckWithoutViewerGivesAnEmptyLogin) {
    server.handle([](const httplib::Request&, httplib::Response& response) {
        answerJson(response, {{"data", {{"viewer", nullptr}}}});
    });
    const Json sent = account("A1", base(), "tok-123");
    Json confirmed = sent;
    confirmed["username"] = "";
    EXPECT_EQ(call(getAccount, Json{{"account", sent}}.dump()),
              Json({{"errors", nullptr}, {"data", {{"account", confirmed}}}}).dump());
}

TEST_P(GitHubClient, RefusedTokenFailsTheCheck) {
    server.handle([](const httplib::Request&, httplib::Response& response) {
        response.status = 401;
        response.set_content(R"({"message":"Bad credentials"})", "application/json");
    });
    const std::string answer =
        call(getAccount, Json{{"account", account("A1", base(), "tok-123")}}.dump());
    EXPECT_EQ(
        answer,
        R"({"errors":[{"message":"fetch \"github\" account: unauthorized","code":101,"accountID":"A1"}]})");
}

TEST_P(GitHubClient, RepositoriesFollowTheCursorsPageAfterPage) {
    server.handle([](const httplib::Request& request, httplib::Response& response) {
        const Json cursor = afterCursor(request);
        if (cursor.is_null())
            answerJson(response, page("repositories", repositoryNodes(0, 100), "c1", true, 250));
        else if (cursor == "c1")
            answerJson(response, page("repositories", repositoryNodes(100, 100), "c2", true, 250));
        else if (cursor == "c2")
            // The last page still reports a cursor; "hasNextPage" alone ends the listing.
            answerJson(response, page("repositories", repositoryNodes(200, 50), "c3", false, 250));
        else
            response.status = 400;
    });
    const std::string answer =
        call(getRepositories, accountsRequest(account("A1", base(), "tok-123")));

    const Json parsed = Json::parse(answer);
    EXPECT_TRUE(parsed.at("errors").is_null()) << answer;
    const Json& items = parsed.at("data").at("repositories");
    ASSERT_EQ(items.size(), 250u);
    for (int i = 0; i < 250; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(items[i], Json({{"id", domain::itemID("A1", "R_" + n)},
                                  {"accountID", "A1"},
                                  {"name", "owner/repo-" + n},
                                  {"url", "https://github.example/owner/repo-" + n}}));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(afterCursor(requests[0]).is_null());
    EXPECT_EQ(afterCursor(requests[1]), "c1");
    EXPECT_EQ(afterCursor(requests[2]), "c2");
    for (const auto& request : requests) {
        expectGraphQLRequest(request, graphqlPath(), "tok-123");
        EXPECT_EQ(Json::parse(request.body).at("query"), git::github::RepositoriesQuery);
    }
    EXPECT_EQ(requests[0].body,
              git::buildGraphQLPayload(git::github::RepositoriesQuery,
                                       git::Variables{{"afterCursor", std::nullopt}}));
    EXPECT_EQ(requests[0].body.size(), 378u);
    EXPECT_NE(requests[0].body.find(R"("variables":{"afterCursor":null})"), std::string::npos);
}

TEST_P(GitHubClient, NoRepositoriesIsOneRequestAndANullList) {
    server.handle([](const httplib::Request&, httplib::Response& response) {
        answerJson(response, page("repositories", nullptr, std::nullopt, false, 0));
    });
    EXPECT_EQ(call(getRepositories, accountsRequest(account("A1", base(), "tok-123"))),
              R"({"errors":null,"data":{"repositories":null}})");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_P(GitHubClient, PullRequestsMapEveryField) {
    server.handle([](const httplib::Request&, httplib::Response& response) {
        answerJson(response, page("pullRequests",
                                  Json::array({{{"id", "PR_1"},
                                                {"title", "Add <b> & more"},
                                                {"viewerDidAuthor", true},
                                                {"url", "https://github.example/me/a/pull/1"},
                                                {"headRepository", {{"nameWithOwner", "me/a"}}}},
                                               {{"id", "PR_2"},
                                                {"title", "Review me"},
                                                {"viewerDidAuthor", false},
                                                {"url", "https://github.example/org/b/pull/7"},
                                                {"headRepository", {{"nameWithOwner", "fork/b"}}}},
                                               {{"id", "PR_3"},
                                                {"title", "Orphan"},
                                                {"viewerDidAuthor", true},
                                                {"url", "https://github.example/org/c/pull/9"},
                                                {"headRepository", nullptr}}}),
                                  std::nullopt, false, 3));
    });
    const std::string answer =
        call(getMergeRequests, accountsRequest(account("A1", base(), "tok-123")));
    EXPECT_EQ(
        answer,
        R"({"errors":null,"data":{"mergeRequests":[)"
        R"({"id":"QTEtUFJfMQ==","accountID":"A1","name":"Add \u003cb\u003e \u0026 more",)"
        R"("url":"https://github.example/me/a/pull/1","repositoryName":"me/a","isOwner":true},)"
        R"({"id":"QTEtUFJfMg==","accountID":"A1","name":"Review me",)"
        R"("url":"https://github.example/org/b/pull/7","repositoryName":"fork/b","isOwner":false},)"
        R"({"id":"QTEtUFJfMw==","accountID":"A1","name":"Orphan",)"
        R"("url":"https://github.example/org/c/pull/9","repositoryName":"","isOwner":true}]}})");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    expectGraphQLRequest(requests[0], graphqlPath(), "tok-123");
    EXPECT_EQ(requests[0].body,
              git::buildGraphQLPayload(git::github::PullRequestsQuery,
                                       git::Variables{{"afterCursor", std::nullopt}}));
}

TEST_P(GitHubClient, TwoAccountsInOneCall) {
    server.handle([](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Authorization") == "Bearer tok-one")
            answerJson(response,
                       page("repositories", repositoryNodes(0, 2), std::nullopt, false, 2));
        else if (request.get_header_value("Authorization") == "Bearer tok-two")
            answerJson(response,
                       page("repositories", repositoryNodes(5, 1), std::nullopt, false, 1));
        else
            response.status = 401;
    });
    const Json parsed =
        Json::parse(call(getRepositories, accountsRequest(account("ONE", base(), "tok-one"),
                                                          account("TWO", base(), "tok-two"))));
    EXPECT_TRUE(parsed.at("errors").is_null()) << parsed.dump();
    // Accounts come in the order their work finished; each keeps its own order.
    std::vector<std::string> one;
    std::vector<std::string> two;
    std::vector<std::string> owners;
    for (const auto& item : parsed.at("data").at("repositories")) {
        const std::string owner = item.at("accountID");
        if (owners.empty() || owners.back() != owner)
            owners.push_back(owner);
        (owner == "ONE" ? one : two).push_back(item.at("id"));
    }
    EXPECT_EQ(owners.size(), 2u);
    EXPECT_EQ(one, (std::vector<std::string>{domain::itemID("ONE", "R_0"),
                                             domain::itemID("ONE", "R_1")}));
    EXPECT_EQ(two, (std::vector<std::string>{domain::itemID("TWO", "R_5")}));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_P(GitHubClient, RefusedTokenFailsTheListings) {
    server.handle(
        [](const httplib::Request&, httplib::Response& response) { response.status = 401; });
    const std::string request = accountsRequest(account("A1", base(), "tok-123"));
    EXPECT_EQ(
        call(getRepositories, request),
        R"({"errors":[{"message":"fetch repositories: unauthorized","code":101,"accountID":"A1"}],)"
        R"("data":{"repositories":null}})");
    EXPECT_EQ(
        call(getMergeRequests, request),
        R"({"errors":[{"message":"fetch merge requests: unauthorized","code":101,"accountID":"A1"}],)"
        R"("data":{"mergeRequests":null}})");
}

struct Listing {
    const char* name;
    Call function;
    const char* connection;
    const char* dataKey;
    const char* context;

    friend void PrintTo(const Listing& listing, std::ostream* out) { *out << listing.name; }
};

class GitHubListing : public ::testing::TestWithParam<Listing> {
protected:
    Json nodes(int first, int count) const {
        Json list = repositoryNodes(first, count);
        for (auto& node : list) {
            node["title"] = "t";
            node["viewerDidAuthor"] = true;
            node["headRepository"] = {{"nameWithOwner", "o/r"}};
        }
        return list;
    }

    LoopbackServer server;
};

INSTANTIATE_TEST_SUITE_P(Listings, GitHubListing,
                         ::testing::Values(Listing{"Repositories", getRepositories, "repositories",
                                                   "repositories", "fetch repositories: "},
                                           Listing{"PullRequests", getMergeRequests, "pullRequests",
                                                   "mergeRequests", "fetch merge requests: "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(GitHubListing, GraphQLErrorOnTheSecondPageDropsTheFirst) {
    const Listing listing = GetParam();
    server.handle([&](const httplib::Request& request, httplib::Response& response) {
        if (afterCursor(request).is_null())
            answerJson(response, page(listing.connection, nodes(0, 100), "c1", true, 150));
        else
            answerJson(response, {{"data", nullptr},
                                  {"errors",
                                   {{{"type", "RATE_LIMITED"},
                                     {"path", {"viewer"}},
                                     {"locations", {{{"line", 3}, {"column", 5}}}},
                                     {"message", "API rate limit exceeded for user ID 1."}},
                                    {{"message", "second error"}}}}});
    });
    const std::string answer =
        call(listing.function, accountsRequest(account("A1", server.baseURL(), "tok-123")));
    EXPECT_EQ(answer,
              std::string(R"({"errors":[{"message":")") + listing.context +
                  R"(API rate limit exceeded for user ID 1.","code":0,"accountID":"A1"}],)" +
                  R"("data":{")" + listing.dataKey + R"(":null}})");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_P(GitHubListing, TotalCountIsOnlyAHint) {
    const Listing listing = GetParam();
    for (const Json& totalCount :
         {Json(-1), Json(std::numeric_limits<std::int64_t>::max()),
          Json(std::numeric_limits<std::uint64_t>::max()), Json(0), Json(nullptr)}) {
        server.handle([&](const httplib::Request& request, httplib::Response& response) {
            if (afterCursor(request).is_null())
                answerJson(response, page(listing.connection, nodes(0, 2), "c1", true, totalCount));
            else
                answerJson(response,
                           page(listing.connection, nodes(2, 1), std::nullopt, false, totalCount));
        });
        const Json parsed = Json::parse(
            call(listing.function, accountsRequest(account("A1", server.baseURL(), "t"))));
        EXPECT_TRUE(parsed.at("errors").is_null()) << totalCount << parsed.dump();
        const Json& items = parsed.at("data").at(listing.dataKey);
        ASSERT_EQ(items.size(), 3u) << totalCount;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items[i].at("id"), domain::itemID("A1", "R_" + std::to_string(i)));
    }
}

TEST_P(GitHubListing, AnswerOfTheWrongShapeFailsWithoutItems) {
    const Listing listing = GetParam();
    server.handle([&](const httplib::Request& request, httplib::Response& response) {
        if (afterCursor(request).is_null())
            answerJson(response, page(listing.connection, nodes(0, 100), "c1", true, 101));
        else
            answerJson(response,
                       page(listing.connection, nodes(100, 1), std::nullopt, false, "101"));
    });
    const Json parsed = Json::parse(
        call(listing.function, accountsRequest(account("A1", server.baseURL(), "tok-123"))));
    ASSERT_EQ(parsed.at("errors").size(), 1u) << parsed.dump();
    const Json& error = parsed.at("errors")[0];
    EXPECT_EQ(error.at("code"), 0);
    EXPECT_EQ(error.at("accountID"), "A1");
    EXPECT_EQ(
        error.at("message").get<std::string>().rfind(std::string(listing.context) + "json: ", 0),
        0u)
        << error;
    EXPECT_TRUE(parsed.at("data").at(listing.dataKey).is_null());
}

TEST(GitHubAddress, HostlessBaseAddressFailsBeforeSending) {
    LoopbackServer server;
    const std::string answer = call(
        getAccount,
        Json{{"account", account("A1", "127.0.0.1:" + std::to_string(server.port()), "tok-123")}}
            .dump());
    const Json parsed = Json::parse(answer);
    ASSERT_EQ(parsed.at("errors").size(), 1u) << answer;
    EXPECT_EQ(parsed.at("errors")[0].at("code"), 103) << answer;
    EXPECT_EQ(parsed.at("errors")[0].at("message").get<std::string>().rfind(
                  R"(fetch "github" account: invalid url)", 0),
              0u)
        << answer;
    EXPECT_EQ(answer.find("tok-123"), std::string::npos);
    EXPECT_TRUE(server.requests().empty());
}

TEST(GitHubItemID, IsTheBase64OfAccountAndNode) {
    EXPECT_EQ(domain::itemID("A", "B"), "QS1C");
}

} // namespace
