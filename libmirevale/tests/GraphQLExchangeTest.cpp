/*
 * Tests the half of the GraphQL exchange that is the same for every provider:
 * GraphQLClient::getURL turning an account's base URL into the endpoint, buildGraphQLPayload and
 * newRequest forming the POST, handleResponse judging the HTTP status, parseGraphQLBody reading
 * data and errors, and redact masking a credential in an error. Accounts come from accountAt,
 * which fixes every field but the URL. The error codes seen are 103 for a bad address, 101 for
 * status 401, 102 for any other unexpected status, and 0 for GraphQL and JSON failures.
 */
#include "git/BaseURL.hpp"
#include "git/GraphQLClient.hpp"
#include "git/HttpExchange.hpp"

#include <gtest/gtest.h>

using namespace mirevale;
using domain::Account;
using git::GraphQLClient;

namespace {

Account accountAt(std::string url) {
    // Only the URL varies between tests; the token t0ken reappears as the bearer header built by
    // newRequest.
    return Account{"ACC", "github", "me", std::move(url), "t0ken"};
}

struct AddressCase {
    const char* name;
    const char* base;
    const char* expected; // "!" followed by the error text when it must fail
};

class GraphQLAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(GraphQLAddress, FollowsTheAddressRules) {
    // No request is sent here; the HTTP client with its one-second timeout only lets the
    // GraphQLClient be built, and only getURL's result is checked.
    const GraphQLClient client(std::make_shared<git::HttpClient>(std::chrono::seconds(1)));
    auto url = client.getURL(accountAt(GetParam().base));
    const std::string expected = GetParam().expected;
    if (expected.front() == '!') {
        ASSERT_FALSE(url) << *url;
        EXPECT_EQ(url.error().message(), expected.substr(1));
        EXPECT_EQ(url.error().code(), 103);
    } else {
        ASSERT_TRUE(url) << url.error().message();
        EXPECT_EQ(*url, expected);
    }
}

// The path is normalized before graphql is appended: dot segments are resolved, .. above the root
// is dropped, runs of slashes collapse, %2F becomes a slash while %20 stays, and query and
// fragment follow /graphql. The scheme is lowercased but the host keeps its case, and //host gains
// https. Text with no // before the host, such as a bare host or host:port, fails as missing host.
INSTANTIATE_TEST_SUITE_P(
    Exchange, GraphQLAddress,
    ::testing::Values(
        AddressCase{"cloud", "https://api.github.com", "https://api.github.com/graphql"},
        AddressCase{"rootPath", "https://host/", "https://host/graphql"},
        AddressCase{"apiPath", "https://host/api", "https://host/api/graphql"},
        AddressCase{"apiPathSlash", "https://host/api/", "https://host/api/graphql"},
        AddressCase{"dotDotSegment", "https://host/a/b/../api", "https://host/a/api/graphql"},
        AddressCase{"dotDotAtRoot", "https://host/../../api", "https://host/api/graphql"},
        AddressCase{"dotSegmentsAndRuns", "https://host//a/./b///", "https://host/a/b/graphql"},
        AddressCase{"queryAndFragmentKept", "https://host/api?x=1&y=%2F#frag",
                    "https://host/api/graphql?x=1&y=%2F#frag"},
        AddressCase{"schemeLowered", "HTTP://Host:8080/api", "http://Host:8080/api/graphql"},
        AddressCase{"noSchemeButSlashes", "//gitlab.example.com/api",
                    "https://gitlab.example.com/api/graphql"},
        AddressCase{"userinfoKept", "https://u:p@host/api", "https://u:p@host/api/graphql"},
        AddressCase{"escapesRewritten", "https://host/my%20api/x%2Fy",
                    "https://host/my%20api/x/y/graphql"},
        AddressCase{"ipv6", "http://[::1]:8080", "http://[::1]:8080/graphql"},
        AddressCase{"plainHost", "api.github.com", "!invalid url: missing host"},
        AddressCase{"hostAndPath", "gitlab.example.com/api", "!invalid url: missing host"},
        AddressCase{"hostWithPort", "gitlab.example.com:8443", "!invalid url: missing host"},
        AddressCase{"empty", "", "!invalid url: missing host"},
        AddressCase{"schemeOnly", "https://", "!invalid url: missing host"},
        AddressCase{"colonFirst", "://host", "!invalid url: missing protocol scheme"},
        AddressCase{"badEscape", "https://host/%zz", "!invalid url: invalid URL escape"},
        AddressCase{"badPort", "https://host:80a/", "!invalid url: invalid port after host"},
        AddressCase{"controlCharacter", "https://host/\n",
                    "!invalid url: invalid control character in URL"},
        AddressCase{"spaceInHost", "https://ho st/",
                    "!invalid url: invalid character in host name"}),
    [](const auto& info) { return info.param.name; });

TEST(Exchange, BuildsThePayloadWithSortedVariables) {
    EXPECT_EQ(git::buildGraphQLPayload("\nquery {\n  viewer\n}\n", git::Variables{}),
              R"({"query":"\nquery {\n  viewer\n}\n","variables":{}})");
    EXPECT_EQ(git::buildGraphQLPayload("q", std::nullopt), R"({"query":"q","variables":null})");
    EXPECT_EQ(git::buildGraphQLPayload("a<b>&",
                                       git::Variables{{"z", "1"}, {"afterCursor", std::nullopt}}),
              R"({"query":"a\u003cb\u003e\u0026","variables":{"afterCursor":null,"z":"1"}})");
}

// The headers are compared as an ordered list, which fixes both which three are sent and their
// order; the bearer token is the account's.
TEST(Exchange, NewRequestSetsExactlyTheThreeHeaders) {
    const GraphQLClient client(std::make_shared<git::HttpClient>(std::chrono::seconds(1)));
    auto request = client.newRequest(accountAt("https://host/api"), "q",
                                     git::Variables{{"afterCursor", "c1"}});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->url, "https://host/api/graphql");
    EXPECT_EQ(request->body, R"({"query":"q","variables":{"afterCursor":"c1"}})");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Content-Type", "application/json"},
        {"Accept", "application/json; charset=utf-8"},
        {"Authorization", "Bearer t0ken"}};
    EXPECT_EQ(request->headers, expected);
}

struct StatusCase {
    const char* name;
    long status;
    std::string body;
    int code;
    std::string message; // empty when the answer passes
};

class StatusRule : public ::testing::TestWithParam<StatusCase> {};

// Only 200 passes, keeping its body; 401 becomes unauthorized with code 101 and its body dropped;
// every other status, 2xx and 3xx included, gives code 102 with the URL and the body quoted with
// its escapes.
TEST_P(StatusRule, JudgesTheAnswerByItsStatus) {
    auto judged = git::handleResponse(
        git::HttpResponse{GetParam().status, "https://h/graphql", GetParam().body});
    if (GetParam().message.empty()) {
        ASSERT_TRUE(judged);
        EXPECT_EQ(judged->body, GetParam().body);
        return;
    }
    ASSERT_FALSE(judged);
    EXPECT_EQ(judged.error().message(), GetParam().message);
    EXPECT_EQ(judged.error().code(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, StatusRule,
    ::testing::Values(
        StatusCase{"ok", 200, "{}", 0, ""},
        StatusCase{
            "created", 201, "", 102,
            R"(unexpected response: request to "https://h/graphql" failed with status code 201 and body "")"},
        StatusCase{
            "noContent", 204, "", 102,
            R"(unexpected response: request to "https://h/graphql" failed with status code 204 and body "")"},
        StatusCase{"unauthorized", 401, "ignored body", 101, "unauthorized"},
        StatusCase{
            "serverError", 500, "line \"one\"\nline two", 102,
            R"(unexpected response: request to "https://h/graphql" failed with status code 500 and body "line \"one\"\nline two")"},
        StatusCase{
            "notModified", 304, "", 102,
            R"(unexpected response: request to "https://h/graphql" failed with status code 304 and body "")"}),
    [](const auto& info) { return info.param.name; });

// The password in the URL's userinfo is replaced by *** in the status message, while the user name
// stays.
TEST(Exchange, StatusMessageHidesTheAddressPassword) {
    auto judged =
        git::handleResponse(git::HttpResponse{403, "https://user:hunter2@h/api/graphql", "no"});
    ASSERT_FALSE(judged);
    EXPECT_EQ(
        judged.error().message(),
        R"(unexpected response: request to "https://user:***@h/api/graphql" failed with status code 403 and body "no")");
}

struct BodyCase {
    const char* name;
    std::string body;
    std::string failure; // empty when it reads
};

class GraphQLBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(GraphQLBody, ReadsTheFirstValueAndTheFirstError) {
    std::string login;
    // The callback reads login out of the data object; every failing row must carry code 0,
    // whether the failure comes from the JSON or from the server's errors.
    const auto failure = git::parseGraphQLBody(GetParam().body, [&](const json::Json& data) {
        return json::readObject(
            data, "data", [&](std::string_view key, const json::Json& value) -> domain::Status {
                return json::keyMatches(key, "login") ? json::readString(value, "login", login)
                                                      : domain::Status{};
            });
    });
    if (GetParam().failure.empty()) {
        EXPECT_FALSE(failure) << failure->message();
        EXPECT_EQ(login, "octo");
    } else {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), GetParam().failure);
        EXPECT_EQ(failure->code(), 0);
    }
}

// Only the first JSON value is read and anything after it ignored; an empty or null errors leaves
// success, otherwise the first error's message is reported. The errors are read strictly too, so a
// number in path or a fraction for line fails, and a wrong kind in data is reported ahead of the
// server's own error message.
INSTANTIATE_TEST_SUITE_P(
    Exchange, GraphQLBody,
    ::testing::Values(
        BodyCase{"plain", R"({"data":{"login":"octo"}})", ""},
        BodyCase{"keysAnyCase", R"({"DATA":{"Login":"octo"}})", ""},
        BodyCase{"trailingIgnored", R"({"data":{"login":"octo"}} garbage {)", ""},
        BodyCase{"emptyErrors", R"({"data":{"login":"octo"},"errors":[]})", ""},
        BodyCase{"nullErrors", R"({"data":{"login":"octo"},"errors":null})", ""},
        BodyCase{"empty", "", "json: unexpected end of input"},
        BodyCase{"html", "<html>", "json: syntax error at byte offset 1"},
        BodyCase{"twoErrors", R"({"errors":[{"message":"first"},{"message":"second"}]})", "first"},
        BodyCase{"numberInPath", R"({"errors":[{"message":"first","path":["a",1]}]})",
                 R"(json: cannot read number into field "path" of type string)"},
        BodyCase{"wrongKindInData", R"({"data":{"login":5},"errors":[{"message":"first"}]})",
                 R"(json: cannot read number into field "login" of type string)"},
        BodyCase{"fractionInLocation", R"({"errors":[{"message":"m","locations":[{"line":1.5}]}]})",
                 R"(json: cannot read number into field "line" of type integer)"}),
    [](const auto& info) { return info.param.name; });

TEST(Exchange, RedactsEchoedCredentials) {
    // Every occurrence of the secret is masked, including the one after Bearer, and the context
    // prefix added by withContext survives redaction.
    const domain::Error echoed =
        domain::withContext("x", domain::Error("saw Bearer s3cr3t and s3cr3t"));
    const domain::Error redacted = domain::redact(echoed, "s3cr3t");
    EXPECT_EQ(redacted.message(), "x: saw Bearer *** and ***");
}

} // namespace
