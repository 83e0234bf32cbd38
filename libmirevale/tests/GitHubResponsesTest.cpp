/*
 * Pins the GitHub side of the GraphQL exchange: the exact query documents and the request bodies
 * built from them, the limit reservedRoom puts on a reported total count, and how
 * readAccountResponseBody, readRepositoriesResponse and readMergeRequestsResponse turn the value
 * under "data" into typed answers. Each reader test parses its text through document and hands the
 * result, with an output struct, to the reader, whose returned failure means the answer was
 * rejected. The tables share one set of rules: keys match in any letter case, unknown keys are
 * skipped, null or missing values leave defaults, and a value of the wrong JSON kind fails with a
 * message starting "json: ".
 */
#include "git/GraphQLClient.hpp"
#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"
#include "json/JsonReader.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace mirevale;
using namespace mirevale::git::github;

namespace {

// Parses the whole text as one JSON value; a parse failure is recorded as a test failure, but an
// empty JsonDocument is still returned so the reader under test runs instead of the test crashing
// on an empty result.
json::JsonDocument document(const std::string& text) {
    auto value = json::readJson(text, json::JsonInput::WholeText);
    EXPECT_TRUE(value.hasValue()) << text;
    return value ? std::move(*value) : json::JsonDocument();
}

} // namespace

// Exact lengths make any edit of a document, whitespace included, fail here; the loop also
// requires each document to begin and end with a line feed and to hold no carriage return or tab.
TEST(GitHubQueries, DocumentsHaveTheirExactLengths) {
    EXPECT_EQ(AccountQuery.size(), 36u);
    EXPECT_EQ(RepositoriesQuery.size(), 316u);
    EXPECT_EQ(PullRequestsQuery.size(), 344u);
    for (const auto query : {AccountQuery, RepositoriesQuery, PullRequestsQuery}) {
        EXPECT_EQ(query.front(), '\n');
        EXPECT_EQ(query.back(), '\n');
        EXPECT_EQ(query.find('\r'), std::string_view::npos);
        EXPECT_EQ(query.find('\t'), std::string_view::npos);
    }
}

TEST(GitHubQueries, RequestBodiesHaveTheirExactLengths) {
    // The account document becomes a 69-byte body: 10 bytes of {"query":", the 36-byte document
    // grown to 42 by escaping its six line feeds, and 17 bytes of ","variables":{}}.
    const std::string account = git::buildGraphQLPayload(AccountQuery, git::Variables{});
    EXPECT_EQ(account, R"({"query":"\nquery {\n  viewer {\n    login\n  }\n}\n","variables":{}})");
    EXPECT_EQ(account.size(), 69u);
    // A cursor of std::nullopt still writes the key afterCursor, with a JSON null as its value.
    const std::string firstPage =
        git::buildGraphQLPayload(RepositoriesQuery, git::Variables{{"afterCursor", std::nullopt}});
    EXPECT_EQ(firstPage.size(), 378u);
    EXPECT_NE(firstPage.find(R"(,"variables":{"afterCursor":null}})"), std::string::npos);
}

// One row of the reservedRoom table: a total count as the server reports it and the room expected
// for it; PrintTo names the row by its count in test output.
struct ReservationCase {
    std::int64_t totalCount;
    std::size_t reserved;

    friend void PrintTo(const ReservationCase& c, std::ostream* out) { *out << c.totalCount; }
};

class GitHubReservation : public ::testing::TestWithParam<ReservationCase> {};

// The rows pass counts through unchanged from 0 to 250, turn any negative count down to the int64
// minimum into 0, and cap counts of 10000, 10001 and the int64 maximum at MaxReservedItems.
TEST_P(GitHubReservation, StaysWithinBounds) {
    EXPECT_EQ(reservedRoom(GetParam().totalCount), GetParam().reserved);
}

INSTANTIATE_TEST_SUITE_P(
    TotalCounts, GitHubReservation,
    ::testing::Values(ReservationCase{0, 0}, ReservationCase{250, 250}, ReservationCase{-1, 0},
                      ReservationCase{std::numeric_limits<std::int64_t>::min(), 0},
                      ReservationCase{10000, MaxReservedItems},
                      ReservationCase{10001, MaxReservedItems},
                      ReservationCase{std::numeric_limits<std::int64_t>::max(), MaxReservedItems}));

struct AccountCase {
    const char* name;
    const char* data;
    std::optional<std::string> login; // none: the answer must fail

    friend void PrintTo(const AccountCase& c, std::ostream* out) { *out << c.name; }
};

class GitHubAccountAnswer : public ::testing::TestWithParam<AccountCase> {};

// A row with a login must read without failure, an empty login standing for null or missing data;
// a row without one must fail with a message that begins with "json: ", which rfind from position
// 0 checks as a prefix only.
TEST_P(GitHubAccountAnswer, ReadsByTheRules) {
    accountResponseBody answer;
    const auto failure = readAccountResponseBody(document(GetParam().data), answer);
    if (GetParam().login) {
        ASSERT_FALSE(failure) << failure->message();
        EXPECT_EQ(answer.Data.Viewer.Login, *GetParam().login);
    } else {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message().rfind("json: ", 0), 0u) << failure->message();
    }
}

// Nulls at any level and a missing viewer are accepted and leave Login empty; only a value of the
// wrong kind fails, such as a number for login, text for viewer or an array for data.
INSTANTIATE_TEST_SUITE_P(
    Answers, GitHubAccountAnswer,
    ::testing::Values(AccountCase{"plain", R"({"viewer":{"login":"octocat"}})", "octocat"},
                      AccountCase{"keysInOtherCase", R"({"VIEWER":{"Login":"octocat"}})",
                                  "octocat"},
                      AccountCase{"unknownKeysIgnored",
                                  R"({"x":[1],"viewer":{"id":"U1","login":"o","y":{}}})", "o"},
                      AccountCase{"dataNull", "null", ""},
                      AccountCase{"viewerNull", R"({"viewer":null})", ""},
                      AccountCase{"loginNull", R"({"viewer":{"login":null}})", ""},
                      AccountCase{"viewerMissing", "{}", ""},
                      AccountCase{"loginNumber", R"({"viewer":{"login":7}})", std::nullopt},
                      AccountCase{"viewerText", R"({"viewer":"octocat"})", std::nullopt},
                      AccountCase{"dataList", R"([])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the repositories table; when readable is false the reader must fail and the other
// fields go unused, and the defaults describe an answer with no page info and no count.
struct ListingCase {
    const char* name;
    const char* data;
    bool readable;
    std::vector<std::string> ids;
    bool hasNextPage = false;
    std::optional<std::string> endCursor;
    std::int64_t totalCount = 0;

    friend void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }
};

class GitHubRepositoriesAnswer : public ::testing::TestWithParam<ListingCase> {};

// Node IDs are collected in order, so one comparison checks both that null nodes were skipped and
// that the rest kept their order.
TEST_P(GitHubRepositoriesAnswer, ReadsByTheRules) {
    const auto& expected = GetParam();
    repositoriesResponse page;
    const auto failure = readRepositoriesResponse(document(expected.data), page);
    if (!expected.readable) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message().rfind("json: ", 0), 0u) << failure->message();
        return;
    }
    ASSERT_FALSE(failure) << failure->message();
    std::vector<std::string> ids;
    for (const auto& node : page.Nodes)
        ids.push_back(node.ID);
    EXPECT_EQ(ids, expected.ids);
    EXPECT_EQ(page.PageInfo.hasNextPage, expected.hasNextPage);
    EXPECT_EQ(page.PageInfo.endCursor, expected.endCursor);
    EXPECT_EQ(page.TotalCount, expected.totalCount);
}

// Among the rows, null entries in nodes are dropped, a negative totalCount is kept as given, and
// 18446744073709551615, above the int64 range, is clamped to the int64 maximum, while a fractional
// or textual count fails instead of being rounded or parsed.
INSTANTIATE_TEST_SUITE_P(
    Answers, GitHubRepositoriesAnswer,
    ::testing::Values(
        ListingCase{
            "page",
            R"({"viewer":{"repositories":{"nodes":[{"id":"R1","nameWithOwner":"o/a","url":"u"},)"
            R"({"id":"R2"}],"pageInfo":{"endCursor":"c1","hasNextPage":true},"totalCount":2}}})",
            true,
            {"R1", "R2"},
            true,
            "c1",
            2},
        ListingCase{"keysInOtherCase",
                    R"({"Viewer":{"REPOSITORIES":{"Nodes":[{"ID":"R1"}],)"
                    R"("PAGEINFO":{"ENDCURSOR":"c","HASNEXTPAGE":true},"TOTALCOUNT":1}}})",
                    true,
                    {"R1"},
                    true,
                    "c",
                    1},
        ListingCase{"nodesNull",
                    R"({"viewer":{"repositories":{"nodes":null,)"
                    R"("pageInfo":{"endCursor":null,"hasNextPage":false},"totalCount":0}}})",
                    true,
                    {}},
        ListingCase{"nullNodeSkipped",
                    R"({"viewer":{"repositories":{"nodes":[null,{"id":"R2"},null]}}})",
                    true,
                    {"R2"}},
        ListingCase{"viewerNull", R"({"viewer":null})", true, {}},
        ListingCase{"dataNull", "null", true, {}},
        ListingCase{"pageInfoNull", R"({"viewer":{"repositories":{"pageInfo":null}}})", true, {}},
        ListingCase{"negativeCount",
                    R"({"viewer":{"repositories":{"totalCount":-5}}})",
                    true,
                    {},
                    false,
                    std::nullopt,
                    -5},
        ListingCase{"countBeyondSigned",
                    R"({"viewer":{"repositories":{"totalCount":18446744073709551615}}})",
                    true,
                    {},
                    false,
                    std::nullopt,
                    std::numeric_limits<std::int64_t>::max()},
        ListingCase{"countFraction", R"({"viewer":{"repositories":{"totalCount":2.5}}})", false},
        ListingCase{"countText", R"({"viewer":{"repositories":{"totalCount":"2"}}})", false},
        ListingCase{"hasNextPageText",
                    R"({"viewer":{"repositories":{"pageInfo":{"hasNextPage":"true"}}}})", false},
        ListingCase{"cursorNumber", R"({"viewer":{"repositories":{"pageInfo":{"endCursor":5}}}})",
                    false},
        ListingCase{"nodesObject", R"({"viewer":{"repositories":{"nodes":{}}}})", false},
        ListingCase{"nodeText", R"({"viewer":{"repositories":{"nodes":["R1"]}}})", false},
        ListingCase{"idNumber", R"({"viewer":{"repositories":{"nodes":[{"id":1}]}}})", false},
        ListingCase{"urlList", R"({"viewer":{"repositories":{"nodes":[{"url":[]}]}}})", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The three nodes cover a pull request with every field present, one with keys in other letter
// cases and a null headRepository that leaves NameWithOwner empty, and one whose null
// viewerDidAuthor is read as false.
TEST(GitHubMergeRequestsAnswer, ReadsEveryFieldOfANode) {
    mergeRequestsResponse page;
    const auto failure = readMergeRequestsResponse(
        document(
            R"({"viewer":{"pullRequests":{"nodes":[)"
            R"({"id":"P1","title":"Fix","viewerDidAuthor":true,"url":"https://h/o/a/pull/1",)"
            R"("headRepository":{"nameWithOwner":"me/a"}},)"
            R"({"ID":"P2","Title":"Gone","VIEWERDIDAUTHOR":false,"Url":"u2","headRepository":null},)"
            R"({"id":"P3","viewerDidAuthor":null}],)"
            R"("pageInfo":{"endCursor":"c9","hasNextPage":false},"totalCount":3}}})"),
        page);
    ASSERT_FALSE(failure) << failure->message();
    ASSERT_EQ(page.Nodes.size(), 3u);
    EXPECT_EQ(page.Nodes[0].ID, "P1");
    EXPECT_EQ(page.Nodes[0].Title, "Fix");
    EXPECT_TRUE(page.Nodes[0].ViewerDidAuthor);
    EXPECT_EQ(page.Nodes[0].URL, "https://h/o/a/pull/1");
    EXPECT_EQ(page.Nodes[0].HeadRepository.NameWithOwner, "me/a");
    EXPECT_EQ(page.Nodes[1].ID, "P2");
    EXPECT_EQ(page.Nodes[1].Title, "Gone");
    EXPECT_FALSE(page.Nodes[1].ViewerDidAuthor);
    EXPECT_EQ(page.Nodes[1].URL, "u2");
    EXPECT_EQ(page.Nodes[1].HeadRepository.NameWithOwner, "");
    EXPECT_FALSE(page.Nodes[2].ViewerDidAuthor);
    EXPECT_EQ(page.PageInfo.endCursor, "c9");
    EXPECT_EQ(page.TotalCount, 3);
}

// Each text puts one value of the wrong JSON kind somewhere in the tree, from a node field up to
// pullRequests itself being an array, and each must fail with a "json: " message; a fresh page per
// text keeps earlier results out.
TEST(GitHubMergeRequestsAnswer, WrongKindsFail) {
    for (const char* data : {
             R"({"viewer":{"pullRequests":{"nodes":[{"viewerDidAuthor":"yes"}]}}})",
             R"({"viewer":{"pullRequests":{"nodes":[{"headRepository":"me/a"}]}}})",
             R"({"viewer":{"pullRequests":{"nodes":[{"headRepository":{"nameWithOwner":1}}]}}})",
             R"({"viewer":{"pullRequests":{"nodes":[{"title":false}]}}})",
             R"({"viewer":{"pullRequests":[]}})",
         }) {
        mergeRequestsResponse page;
        const auto failure = readMergeRequestsResponse(document(data), page);
        ASSERT_TRUE(failure) << data;
        EXPECT_EQ(failure->message().rfind("json: ", 0), 0u) << failure->message();
    }
}
