#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Origin.hpp"
#include "git/bitbucket/Query.hpp"

#include <gtest/gtest.h>

using namespace mirevale;
using domain::Account;
using git::bitbucket::Client;

namespace {

Account accountAt(std::string url, std::string username = "alice") {
    return Account{"ACC", "bitbucket", std::move(username), std::move(url), "app-pass"};
}

constexpr const char* repositoriesQuery =
    "fields=values.uuid%2Cvalues.full_name%2Cvalues.links.html%2Cnext&pagelen=100&role=member";
constexpr const char* mergeRequestsQuery =
    "fields=values.id%2Cvalues.title%2Cvalues.destination.repository.full_name%2Cvalues."
    "destination.repository.uuid%2Cvalues.links.html%2Cnext&pagelen=50&state=open";

struct AddressCase {
    const char* name;
    const char* base;
    const char* path;
    const char* expected; // "!" and the error text when it must fail
};

class BitbucketAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(BitbucketAddress, JoinsThePathAndWritesTheQuery) {
    const auto& param = GetParam();
    auto url = Client::buildURL(accountAt(param.base), param.path,
                                {{"role", "member"},
                                 {"fields", "values.uuid,values.full_name,values.links.html,next"},
                                 {"pagelen", "100"}});
    const std::string expected = param.expected;
    if (expected.front() == '!') {
        ASSERT_FALSE(url) << *url;
        EXPECT_EQ(url.error().message(), expected.substr(1));
        EXPECT_EQ(url.error().code(), 103);
    } else {
        ASSERT_TRUE(url) << url.error().message();
        EXPECT_EQ(*url, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bitbucket, BitbucketAddress,
    ::testing::Values(
        AddressCase{"cloud", "https://api.bitbucket.org/2.0", "repositories",
                    "https://api.bitbucket.org/2.0/repositories?fields=values.uuid%2Cvalues.full_"
                    "name%2Cvalues.links.html%2Cnext&pagelen=100&role=member"},
        AddressCase{"trailingSlash", "https://h/2.0/", "repositories",
                    "https://h/2.0/repositories?fields=values.uuid%2Cvalues.full_name%2Cvalues."
                    "links.html%2Cnext&pagelen=100&role=member"},
        AddressCase{"baseQuerySortedAndReplaced",
                    "https://h/2.0?zeta=z&pagelen=10&Alpha=a+b&role=admin&role=owner",
                    "repositories",
                    "https://h/2.0/repositories?Alpha=a+b&fields=values.uuid%2Cvalues.full_name%"
                    "2Cvalues.links.html%2Cnext&pagelen=100&role=member&zeta=z"},
        AddressCase{"baseQueryReencoded", "https://h/2.0?x=%2c%20y&&flag&%C3%A9=~", "user",
                    "https://h/2.0/user?fields=values.uuid%2Cvalues.full_name%2Cvalues.links.html%"
                    "2Cnext&flag=&pagelen=100&role=member&x=%2C+y&%C3%A9=~"},
        AddressCase{"repeatedNameKeepsOrder", "https://h?b=2&a=1&b=1", "user",
                    "https://h/user?a=1&b=2&b=1&fields=values.uuid%2Cvalues.full_name%2Cvalues."
                    "links.html%2Cnext&pagelen=100&role=member"},
        AddressCase{"fragmentKept", "https://h/2.0#top", "user",
                    "https://h/2.0/user?fields=values.uuid%2Cvalues.full_name%2Cvalues.links."
                    "html%2Cnext&pagelen=100&role=member#top"},
        AddressCase{"pathCleaned", "https://h/a/../2.0//", "./user",
                    "https://h/2.0/user?fields=values.uuid%2Cvalues.full_name%2Cvalues.links."
                    "html%2Cnext&pagelen=100&role=member"},
        AddressCase{"noScheme", "api.bitbucket.org/2.0", "user", "!invalid url: missing host"},
        AddressCase{"badQueryEscape", "https://h/2.0?x=%zz", "user",
                    "!invalid url: invalid escape in query"},
        AddressCase{"unparsable", "https://h/%zz", "user", "!invalid url: invalid URL escape"}),
    [](const auto& info) { return info.param.name; });

TEST(BitbucketAddress, FirstPagesAreByteExact) {
    const auto base = accountAt("https://api.bitbucket.org/2.0");
    EXPECT_EQ(*Client::buildURL(base, "user", {{"fields", "username,uuid"}}),
              "https://api.bitbucket.org/2.0/user?fields=username%2Cuuid");
    EXPECT_EQ(*Client::buildWorkspacesURL(base),
              "https://api.bitbucket.org/2.0/user/workspaces?fields=values.workspace.slug%2Cnext&"
              "pagelen=100");
    EXPECT_EQ(*Client::buildRepositoriesURL(base, "acme"),
              std::string("https://api.bitbucket.org/2.0/repositories/acme?") + repositoriesQuery);
    EXPECT_EQ(
        *Client::buildMergeRequestsURL(base, "acme", "{b6f1c0de-0000-4000-8000-00000000000a}"),
        std::string("https://api.bitbucket.org/2.0/workspaces/acme/pullrequests/"
                    "%7Bb6f1c0de-0000-4000-8000-00000000000a%7D?") +
            mergeRequestsQuery);
}

struct SegmentCase {
    const char* name;
    const char* text;    // as the workspace's slug and as the selected user
    const char* segment; // "!" when it must fail
};

class BitbucketPathSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(BitbucketPathSegment, KeepsSlugAndUserOneSegmentEach) {
    const auto base = accountAt("https://h/2.0/");
    const std::string text = GetParam().text;
    const std::string expected = GetParam().segment;
    auto pullRequests = Client::buildMergeRequestsURL(base, "ws", text);
    if (expected.front() == '!') {
        // Nothing to name would reach the listings across every workspace.
        const std::pair<domain::Expected<std::string>, std::string> refused[] = {
            {pullRequests, "missing user"},
            {Client::buildMergeRequestsURL(base, text, "{u}"), "missing workspace"},
            {Client::buildRepositoriesURL(base, text), "missing workspace"},
        };
        for (const auto& [url, message] : refused) {
            ASSERT_FALSE(url) << *url;
            EXPECT_EQ(url.error().message(), message);
            EXPECT_EQ(url.error().code(), 0);
        }
        return;
    }
    ASSERT_TRUE(pullRequests) << pullRequests.error().message();
    EXPECT_EQ(*pullRequests,
              "https://h/2.0/workspaces/ws/pullrequests/" + expected + "?" + mergeRequestsQuery);
    EXPECT_EQ(*Client::buildMergeRequestsURL(base, text, "{u}"),
              "https://h/2.0/workspaces/" + expected + "/pullrequests/%7Bu%7D?" +
                  mergeRequestsQuery);
    EXPECT_EQ(*Client::buildRepositoriesURL(base, text),
              "https://h/2.0/repositories/" + expected + "?" + repositoriesQuery);
}

INSTANTIATE_TEST_SUITE_P(Bitbucket, BitbucketPathSegment,
                         ::testing::Values(SegmentCase{"plain", "alice_b-c.d~", "alice_b-c.d~"},
                                           SegmentCase{"slash", "team/other", "team%2Fother"},
                                           SegmentCase{"climb", "../../user", "..%2F..%2Fuser"},
                                           SegmentCase{"dotDot", "..", "%2E%2E"},
                                           SegmentCase{"dot", ".", "%2E"},
                                           SegmentCase{"queryAndFragment", "a?b#c", "a%3Fb%23c"},
                                           SegmentCase{"uuid", "{1-2}", "%7B1-2%7D"},
                                           SegmentCase{"nonAscii", "j\xC3\xB6rg", "j%C3%B6rg"},
                                           SegmentCase{"percent", "a%2Fb", "a%252Fb"},
                                           SegmentCase{"empty", "", "!"}),
                         [](const auto& info) { return info.param.name; });

TEST(BitbucketQuery, FormEncodesEveryByteButTheUnreserved) {
    EXPECT_EQ(git::bitbucket::formEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(git::bitbucket::formEncode("a b,c/d+e=f&g%"), "a+b%2Cc%2Fd%2Be%3Df%26g%25");
    EXPECT_EQ(git::bitbucket::formEncode("\xC3\xA9\x01\x7F"), "%C3%A9%01%7F");
}

TEST(BitbucketQuery, SortsNamesInByteOrder) {
    auto query = git::bitbucket::Query::parse("b=1&B=2&%C3%A9=3&_=4&a=5");
    ASSERT_TRUE(query);
    query->set("a", "6");
    EXPECT_EQ(query->encode(), "B=2&_=4&a=6&b=1&%C3%A9=3");
}

TEST(BitbucketQuery, SemicolonIsAnOrdinaryCharacter) {
    auto query = git::bitbucket::Query::parse("a=1;b=2");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->encode(), "a=1%3Bb%3D2");
}

TEST(BitbucketQuery, DecodesEscapesInEitherCaseAndRefusesBrokenOnes) {
    auto query = git::bitbucket::Query::parse("a=%2f%2F+%41");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->encode(), "a=%2F%2F+A");
    for (const char* raw : {"a=%zz", "a=%4", "%=1", "a=%4g", "a=%-1", "a=%+1", "a=% 1"})
        EXPECT_FALSE(git::bitbucket::Query::parse(raw)) << raw;
}

TEST(BitbucketAuthorization, JoinsNameAndPasswordUnchanged) {
    EXPECT_EQ(*Client::getAuthorizationHeader("team:member", "p\xC3\xA4sswörd✓"),
              "Basic dGVhbTptZW1iZXI6cMOkc3N3w7ZyZOKckw==");
    EXPECT_EQ(*Client::getAuthorizationHeader("", ""), "Basic Og==");
}

TEST(BitbucketAuthorization, RefusesControlCharactersWithoutEchoingThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"alice\r\nX-Injected: 1", "secret-pass"},
        {"alice", "secret\npass"},
        {"alice", "secret\x7Fpass"},
        {"alice", "secret\xC2\x85pass"},
        {"alice\t", "secret-pass"},
    };
    for (const auto& [username, password] : cases) {
        auto header = Client::getAuthorizationHeader(username, password);
        ASSERT_FALSE(header) << username;
        EXPECT_EQ(header.error().code(), 0);
        EXPECT_EQ(header.error().message().find("secret"), std::string::npos);
        EXPECT_EQ(header.error().message().find("Injected"), std::string::npos);
    }
}

TEST(BitbucketRequest, SetsOnlyTheAuthorizationHeader) {
    auto request = Client::newRequest(accountAt("https://h/2.0"), "https://h/2.0/user");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->url, "https://h/2.0/user");
    EXPECT_TRUE(request->body.empty());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Authorization", "Basic YWxpY2U6YXBwLXBhc3M="}};
    EXPECT_EQ(request->headers, expected);
}

struct OriginCase {
    const char* name;
    const char* address;
    const char* expected; // "scheme host port", or "!" when refused
};

class BitbucketOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(BitbucketOrigin, ReadsSchemeHostAndPort) {
    auto origin = git::bitbucket::Origin::of(GetParam().address);
    const std::string expected = GetParam().expected;
    if (expected == "!") {
        EXPECT_FALSE(origin) << origin->scheme << " " << origin->host << " " << origin->port;
        if (!origin) {
            EXPECT_EQ(origin.error().code(), 0);
        }
        return;
    }
    ASSERT_TRUE(origin) << origin.error().message();
    EXPECT_EQ(origin->scheme + " " + origin->host + " " + origin->port, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bitbucket, BitbucketOrigin,
    ::testing::Values(OriginCase{"https", "https://api.bitbucket.org/2.0/x?page=2",
                                 "https api.bitbucket.org 443"},
                      OriginCase{"httpDefaultPort", "http://h/x", "http h 80"},
                      OriginCase{"explicitPort", "HTTP://H:8080/x", "http h 8080"},
                      OriginCase{"userinfo", "https://evil@h:443/x", "https h 443"},
                      OriginCase{"ipv6", "http://[::1]:9/x", "http [::1] 9"},
                      OriginCase{"relative", "/2.0/repositories?page=2", "!"},
                      OriginCase{"schemeRelative", "//h/2.0", "!"},
                      OriginCase{"noScheme", "h/2.0", "!"}, OriginCase{"ftp", "ftp://h/x", "!"},
                      OriginCase{"file", "file:///etc/passwd", "!"},
                      OriginCase{"javascript", "javascript:alert(1)", "!"},
                      OriginCase{"empty", "", "!"},
                      OriginCase{"controlCharacters", "http://h/x\r\nHost: other", "!"},
                      OriginCase{"badPort", "http://h:99999/x", "!"},
                      // The transport reads a third slash away; the check reads it the same way.
                      OriginCase{"threeSlashes", "http:///x", "http x 80"},
                      OriginCase{"noHost", "http://:80/x", "!"}),
    [](const auto& info) { return info.param.name; });

} // namespace
