#include "LoopbackServer.hpp"
#include "git/GraphQLClient.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace mirevale;
using domain::Status;
using git::PageInfo;

namespace {

// A listing whose pages the test scripts by the cursor each request sends.
class Paging : public ::testing::Test {
protected:
    mirevale::testing::LoopbackServer server;
    // No time-out: a slow run must not fail for time.
    git::GraphQLClient client{
        std::make_shared<git::HttpClient>(std::chrono::milliseconds(0), git::ProxySettings{})};
    domain::Account account{"ACC", "github", "me", "", "t0ken"};

    void SetUp() override { account.URL = server.baseURL() + "/api"; }

    // Reads {"next": bool, "cursor": text or null, "items": [text...]} pages.
    Status list(std::vector<std::string>& items) {
        return client.doPaginatedRequests(
            account, "query", {},
            [&](const git::HttpResponse& answer) -> domain::Expected<PageInfo> {
                PageInfo page;
                std::vector<std::string> pageItems;
                auto failure =
                    git::parseGraphQLBody(answer.body, [&](const json::Json& data) -> Status {
                        return json::readObject(
                            data, "data",
                            [&](std::string_view key, const json::Json& value) -> Status {
                                if (key == "next")
                                    return json::readBool(value, "next", page.hasNextPage);
                                if (key == "cursor" && value.is_string())
                                    page.endCursor = value.get<std::string>();
                                if (key == "items")
                                    return json::readArray(
                                        value, "items", [&](const json::Json& item) -> Status {
                                            pageItems.push_back(item.get<std::string>());
                                            return {};
                                        });
                                return {};
                            });
                    });
                if (failure)
                    return *failure;
                items.insert(items.end(), pageItems.begin(), pageItems.end());
                return page;
            });
    }

    // Serves `pages` keyed by the afterCursor the request carries ("" for null).
    void servePages(std::map<std::string, std::pair<int, std::string>> pages) {
        server.handle([pages](const httplib::Request& request, httplib::Response& response) {
            const auto body = nlohmann::json::parse(request.body);
            const auto& cursor = body["variables"]["afterCursor"];
            const auto found = pages.find(cursor.is_null() ? "" : cursor.get<std::string>());
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.first;
            response.set_content(found->second.second, "application/json");
        });
    }
};

TEST_F(Paging, SendsEachEndCursorBackUntilTheLastPage) {
    servePages({{"", {200, R"({"data":{"next":true,"cursor":"c1","items":["a","b"]}})"}},
                {"c1", {200, R"({"data":{"next":true,"cursor":"c2","items":["c"]}})"}},
                {"c2", {200, R"({"data":{"next":false,"cursor":"c3","items":["d"]}})"}}});
    std::vector<std::string> items;
    const auto failure = list(items);
    ASSERT_FALSE(failure) << failure->message();
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c", "d"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/api/graphql");
    EXPECT_EQ(requests[0].body, R"({"query":"query","variables":{"afterCursor":null}})");
    EXPECT_EQ(requests[1].body, R"({"query":"query","variables":{"afterCursor":"c1"}})");
    EXPECT_EQ(requests[2].body, R"({"query":"query","variables":{"afterCursor":"c2"}})");
}

TEST_F(Paging, AFailingThirdPageEndsTheListingWithItsError) {
    servePages({{"", {200, R"({"data":{"next":true,"cursor":"c1","items":["a"]}})"}},
                {"c1", {200, R"({"data":{"next":true,"cursor":"c2","items":["b"]}})"}},
                {"c2", {502, "bad gateway"}}});
    std::vector<std::string> items;
    const auto failure = list(items);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), 102);
    EXPECT_EQ(failure->message(),
              "unexpected response: request to \"" + server.baseURL() +
                  "/api/graphql\" failed with status code 502 and body \"bad gateway\"");
}

TEST_F(Paging, ANextPageWithoutANewCursorStopsInsteadOfLooping) {
    for (const char* page :
         {R"({"data":{"next":true,"cursor":null}})", R"({"data":{"next":true}})"}) {
        servePages({{"", {200, page}}});
        std::vector<std::string> items;
        const auto failure = list(items);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), 0);
    }
    servePages({{"", {200, R"({"data":{"next":true,"cursor":"same"}})"}},
                {"same", {200, R"({"data":{"next":true,"cursor":"same"}})"}}});
    std::vector<std::string> items;
    const auto failure = list(items);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(),
              "listing stopped: the provider reported a next page without a new cursor");
}

TEST_F(Paging, UnauthorizedPageGivesCode101) {
    servePages({{"", {401, "whatever"}}});
    std::vector<std::string> items;
    const auto failure = list(items);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "unauthorized");
    EXPECT_EQ(failure->code(), 101);
}

TEST_F(Paging, AnEchoedTokenNeverReachesTheError) {
    server.handle([](const httplib::Request& request, httplib::Response& response) {
        response.status = 400;
        response.set_content("you sent " + request.get_header_value("Authorization"), "text/plain");
    });
    std::vector<std::string> items;
    const auto failure = list(items);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message().find("t0ken"), std::string::npos) << failure->message();
    EXPECT_NE(failure->message().find("you sent Bearer ***"), std::string::npos)
        << failure->message();
    EXPECT_EQ(failure->code(), 102);
}

} // namespace
