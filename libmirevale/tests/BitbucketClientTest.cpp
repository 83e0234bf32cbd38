#include "LibraryCall.hpp"
#include "LoopbackServer.hpp"
#include "domain/Base64.hpp"
#include "git/HttpClient.hpp"
#include "git/bitbucket/Client.hpp"
#include "mirevale/libmirevale.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

using namespace mirevale;
using Json = nlohmann::json;
using mirevale::testing::LoopbackServer;

namespace {

constexpr const char* repositoriesQuery =
    "fields=values.uuid%2Cvalues.full_name%2Cvalues.links.html%2Cnext&pagelen=100&role=member";
constexpr const char* mergeRequestsQuery =
    "fields=values.id%2Cvalues.title%2Cvalues.destination.repository.full_name%2Cvalues."
    "destination.repository.uuid%2Cvalues.links.html%2Cnext&pagelen=50&state=open";
constexpr const char* password = "app-s3cret";

using Call = mirevale::testing::LibraryFunction;

Json call(Call function, const Json& request) {
    const std::string copy = mirevale::testing::callLibrary(function, request.dump());
    Json parsed = Json::parse(copy);
    // The confirmed account carries its token back; an error never does.
    EXPECT_EQ(parsed["errors"].dump().find(password), std::string::npos) << copy;
    return parsed;
}

Json account(const std::string& url, const std::string& username = "alice",
             const std::string& token = password) {
    return {{"id", "ACC"},
            {"provider", "bitbucket"},
            {"username", username},
            {"url", url},
            {"token", token}};
}

// An account that signs in with its e-mail address and an API token.
constexpr const char* email = "alice.a@example.com";
constexpr const char* apiToken = "ATATT3xFfGF0-api-token";

Json emailAccount(const std::string& url, const std::string& username = "") {
    Json object = account(url, username, apiToken);
    object["signInName"] = email;
    return object;
}

std::string basic(const std::string& name, const std::string& secret) {
    return "Basic " + domain::base64Encode(name + ":" + secret);
}

Json list(const Json& accountObject) {
    return {{"accounts", Json::array({accountObject})}};
}

// Plays Bitbucket: answers each path-and-query exactly as listed, anything
// else with 404.
struct Bitbucket {
    struct Answer {
        int status = 200;
        std::string body;
    };

    Bitbucket() {
        server.handle([this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            if (!authorization.empty() &&
                request.get_header_value("Authorization") != authorization) {
                response.status = 401;
                response.set_content(R"({"type":"error"})", "application/json");
                return;
            }
            const auto found = answers.find(request.target);
            if (found == answers.end()) {
                response.status = 404;
                response.set_content(R"({"type":"error"})", "application/json");
                return;
            }
            response.status = found->second.status;
            response.set_content(found->second.body, "application/json");
        });
    }

    void answer(const std::string& target, std::string body, int status = 200) {
        std::lock_guard lock(mutex);
        answers[target] = Answer{status, std::move(body)};
    }

    // Every request without exactly this "Authorization" value gets 401.
    void accept(std::string value) {
        std::lock_guard lock(mutex);
        authorization = std::move(value);
    }

    std::string url(const std::string& path = "/2.0") const { return server.baseURL() + path; }

    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& request : server.requests())
            out.push_back(request.target);
        return out;
    }

    LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::string authorization;
};

std::string repositoryJson(const std::string& uuid, const std::string& name) {
    return Json{{"uuid", uuid},
                {"full_name", name},
                {"links", {{"html", {{"href", "https://bitbucket.org/" + name}}}}}}
        .dump();
}

std::string pullRequestJson(int id, const std::string& title, const std::string& uuid,
                            const std::string& repository) {
    return Json{{"id", id},
                {"title", title},
                {"links", {{"html", {{"href", "https://bitbucket.org/pr/" + std::to_string(id)}}}}},
                {"destination", {{"repository", {{"uuid", uuid}, {"full_name", repository}}}}}}
        .dump();
}

std::string page(const std::string& values, const std::string& next = "") {
    std::string body = R"({"pagelen":100,"values":[)" + values + "]";
    if (!next.empty())
        body += R"(,"next":")" + next + "\"";
    return body + "}";
}

void expectOneError(Json answer, int code, const std::string& messageStart = "") {
    ASSERT_TRUE(answer["errors"].is_array()) << answer.dump();
    ASSERT_EQ(answer["errors"].size(), 1u) << answer.dump();
    EXPECT_EQ(answer["errors"][0]["code"], code) << answer.dump();
    const std::string message = answer["errors"][0]["message"];
    EXPECT_EQ(message.rfind(messageStart, 0), 0u) << message;
}

TEST(BitbucketClient, ConfirmsTheAccountWithTheNameAsBitbucketWritesIt) {
    Bitbucket bitbucket;
    bitbucket.answer("/2.0/user?fields=username", R"({"username":"Alice","nickname":"x"})");
    Json answer = call(getAccount, {{"account", account(bitbucket.url(), "alice")}});
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    EXPECT_EQ(answer["data"]["account"], account(bitbucket.url(), "Alice"));
    ASSERT_EQ(bitbucket.server.requests().size(), 1u);
    EXPECT_EQ(bitbucket.server.requests()[0].method, "GET");
}

TEST(BitbucketClient, AnAccountAnswerWithoutUserNameKeepsTheCheckedName) {
    Bitbucket bitbucket;
    for (const char* body :
         {R"({"display_name":"Alice A."})", R"({"username":null})", R"({"username":""})"}) {
        bitbucket.answer("/2.0/user?fields=username", body);
        Json answer = call(getAccount, {{"account", account(bitbucket.url(), "alice")}});
        EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
        EXPECT_EQ(answer["data"]["account"]["username"], "alice") << body;
    }
}

// Bitbucket Cloud takes an API token with the Atlassian account's e-mail
// address; the account check then reports the user name, which the
// pull-request path takes, while every request still signs in with the e-mail.
TEST(BitbucketClient, SignsInWithTheEmailAndAsksForPullRequestsUnderTheReportedName) {
    Bitbucket bitbucket;
    bitbucket.accept(basic(email, apiToken));
    bitbucket.answer("/2.0/user?fields=username", R"({"username":"alice_a","uuid":"{u-1}"})");
    bitbucket.answer(std::string("/2.0/repositories?") + repositoriesQuery,
                     page(repositoryJson("{r}", "alice_a/app")));
    bitbucket.answer(std::string("/2.0/pullrequests/alice_a?") + mergeRequestsQuery,
                     page(pullRequestJson(3, "Fix", "{r}", "alice_a/app")));

    const std::string checked = mirevale::testing::callLibrary(
        getAccount, Json{{"account", emailAccount(bitbucket.url())}}.dump());
    // The reported name in "username", the sign-in name beside it.
    EXPECT_EQ(checked, R"({"errors":null,"data":{"account":{"id":"ACC","provider":"bitbucket",)"
                       R"("username":"alice_a","signInName":"alice.a@example.com","url":")" +
                           bitbucket.url() + R"(","token":"ATATT3xFfGF0-api-token"}}})");
    const Json confirmed = Json::parse(checked)["data"]["account"];

    Json repositories = call(getRepositories, list(confirmed));
    EXPECT_TRUE(repositories["errors"].is_null()) << repositories.dump();
    EXPECT_EQ(repositories["data"]["repositories"][0]["name"], "alice_a/app");
    Json mergeRequests = call(getMergeRequests, list(confirmed));
    EXPECT_TRUE(mergeRequests["errors"].is_null()) << mergeRequests.dump();
    EXPECT_EQ(mergeRequests["data"]["mergeRequests"][0]["name"], "Fix");

    const auto requests = bitbucket.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, std::string("/2.0/pullrequests/alice_a?") + mergeRequestsQuery);
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.find("authorization")->second, basic(email, apiToken));
        EXPECT_EQ(request.target.find("example.com"), std::string::npos) << request.target;
    }
}

// An account of five keys signs in with its user name, and its answer is the
// one it always was, key for key.
TEST(BitbucketClient, AnAccountWithoutSignInNameSignsInWithItsUserName) {
    Bitbucket bitbucket;
    bitbucket.accept(basic("alice", password));
    bitbucket.answer("/2.0/user?fields=username", R"({"username":"alice"})");
    bitbucket.answer(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery, page(""));
    Json emptySignInName = account(bitbucket.url());
    emptySignInName["signInName"] = "";
    for (const Json& object : {account(bitbucket.url()), emptySignInName}) {
        EXPECT_EQ(mirevale::testing::callLibrary(getAccount, Json{{"account", object}}.dump()),
                  R"({"errors":null,"data":{"account":{"id":"ACC","provider":"bitbucket",)"
                  R"("username":"alice","url":")" +
                      bitbucket.url() + R"(","token":"app-s3cret"}}})");
        EXPECT_TRUE(call(getMergeRequests, list(object))["errors"].is_null());
    }
    EXPECT_EQ(bitbucket.server.requests().size(), 4u);
}

// Signed in with the e-mail address, an answer without a user name leaves
// nothing to ask for pull requests with: the check fails rather than add an
// account whose every load would.
TEST(BitbucketClient, AnEmailAccountWhoseCheckNamesNoUserIsRefused) {
    Bitbucket bitbucket;
    for (const char* body : {R"({"display_name":"Alice A."})", R"({"username":""})"}) {
        bitbucket.answer("/2.0/user?fields=username", body);
        Json answer = call(getAccount, {{"account", emailAccount(bitbucket.url())}});
        expectOneError(answer, 102,
                       "fetch \"bitbucket\" account: unexpected response: account answer "
                       "names no user");
        EXPECT_EQ(answer["errors"][0]["message"].get<std::string>().find(email), std::string::npos);
    }
}

TEST(BitbucketClient, AnEchoedEmailAndTokenStayOutOfTheError) {
    Bitbucket bitbucket;
    const std::string echo = std::string("rejected ") + email + ":" + apiToken + " (" +
                             basic(email, apiToken) + ") for " + email;
    bitbucket.answer(std::string("/2.0/repositories?") + repositoriesQuery, echo, 500);
    bitbucket.answer("/2.0/user?fields=username", echo, 403);
    for (Json answer : {call(getRepositories, list(emailAccount(bitbucket.url(), "alice_a"))),
                        call(getAccount, {{"account", emailAccount(bitbucket.url())}})}) {
        ASSERT_EQ(answer["errors"].size(), 1u) << answer.dump();
        EXPECT_EQ(answer["errors"][0]["code"], 102);
        const std::string message = answer["errors"][0]["message"];
        EXPECT_NE(message.find("rejected ***:*** (Basic ***) for ***"), std::string::npos)
            << message;
        EXPECT_EQ(message.find(email), std::string::npos) << message;
        EXPECT_EQ(message.find(apiToken), std::string::npos) << message;
    }
}

TEST(BitbucketClient, AccountCheckFailuresKeepTheirCodes) {
    Bitbucket bitbucket;
    bitbucket.answer("/2.0/user?fields=username", "", 401);
    expectOneError(call(getAccount, {{"account", account(bitbucket.url())}}), 101,
                   "fetch \"bitbucket\" account: unauthorized");
    bitbucket.answer("/2.0/user?fields=username", R"({"username":7})");
    expectOneError(call(getAccount, {{"account", account(bitbucket.url())}}), 0,
                   "fetch \"bitbucket\" account: json: cannot read number");
    bitbucket.answer("/2.0/user?fields=username", "");
    expectOneError(call(getAccount, {{"account", account(bitbucket.url())}}), 0,
                   "fetch \"bitbucket\" account: json:");
}

class BitbucketBasePath : public ::testing::TestWithParam<const char*> {};

TEST_P(BitbucketBasePath, LeadsToTheSameRequests) {
    Bitbucket bitbucket;
    bitbucket.answer(std::string("/2.0/repositories?") + repositoriesQuery, page(""));
    bitbucket.answer(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery, page(""));
    bitbucket.answer("/2.0/user?fields=username", R"({"username":"alice"})");
    const Json accountObject = account(bitbucket.url(GetParam()));
    EXPECT_TRUE(call(getRepositories, list(accountObject))["errors"].is_null());
    EXPECT_TRUE(call(getMergeRequests, list(accountObject))["errors"].is_null());
    EXPECT_TRUE(call(getAccount, {{"account", accountObject}})["errors"].is_null());
    const std::vector<std::string> expected{
        std::string("/2.0/repositories?") + repositoriesQuery,
        std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery, "/2.0/user?fields=username"};
    EXPECT_EQ(bitbucket.targets(), expected);
}

INSTANTIATE_TEST_SUITE_P(Bitbucket, BitbucketBasePath, ::testing::Values("/2.0", "/2.0/"));

TEST(BitbucketClient, KeepsTheBaseQuerySortedBesideItsParameters) {
    Bitbucket bitbucket;
    const std::string target = "/2.0/repositories?access=a+b&fields=values.uuid%2Cvalues.full_"
                               "name%2Cvalues.links.html%2Cnext&pagelen=100&role=member&zone=eu";
    bitbucket.answer(target, page(repositoryJson("{r}", "ws/r")));
    Json answer = call(getRepositories,
                       list(account(bitbucket.url("/2.0/?zone=eu&pagelen=10&access=a%20b"))));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    EXPECT_EQ(bitbucket.targets(), std::vector<std::string>{target});
}

TEST(BitbucketClient, ABaseAddressWithoutSchemeSendsNothing) {
    Bitbucket bitbucket;
    const std::string hostOnly = "127.0.0.1:" + std::to_string(bitbucket.server.port()) + "/2.0";
    for (const std::string& url : {hostOnly, std::string("localhost/2.0")}) {
        expectOneError(call(getAccount, {{"account", account(url)}}), 103,
                       "fetch \"bitbucket\" account: invalid url");
        expectOneError(call(getRepositories, list(account(url))), 103,
                       "fetch repositories: invalid url");
        expectOneError(call(getMergeRequests, list(account(url))), 103,
                       "fetch merge requests: invalid url");
    }
    EXPECT_TRUE(bitbucket.server.requests().empty());
}

TEST(BitbucketClient, SendsBasicAuthorizationAsTheOnlyHeaderItSets) {
    Bitbucket bitbucket;
    bitbucket.answer("/2.0/user?fields=username", R"({"username":"team:member"})");
    bitbucket.answer(std::string("/2.0/repositories?") + repositoriesQuery, page(""));
    // "p\u00e4ssw\u00f6rd\u2713" in UTF-8
    const std::string token = "p\xC3\xA4ssw\xC3\xB6rd\xE2\x9C\x93";
    const Json accountObject = account(bitbucket.url(), "team:member", token);
    EXPECT_TRUE(call(getAccount, {{"account", accountObject}})["errors"].is_null());
    EXPECT_TRUE(call(getRepositories, list(accountObject))["errors"].is_null());

    const auto requests = bitbucket.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.body.empty());
        ASSERT_EQ(request.headers.count("authorization"), 1u);
        EXPECT_EQ(request.headers.find("authorization")->second,
                  "Basic dGVhbTptZW1iZXI6cMOkc3N3w7ZyZOKckw==");
        EXPECT_EQ(request.headers.count("content-type"), 0u);
        // Whatever else arrives is the transport's own default.
        const auto accept = request.headers.find("accept");
        if (accept != request.headers.end()) {
            EXPECT_EQ(accept->second, "*/*");
        }
        for (const auto& [name, value] : request.headers) {
            if (name != "authorization") {
                EXPECT_EQ(value.find("p\xC3\xA4ss"), std::string::npos) << name;
            }
        }
        EXPECT_EQ(request.target.find("p%C3%A4ss"), std::string::npos);
    }
}

TEST(BitbucketClient, RefusesControlCharactersInTheCredentialsBeforeSending) {
    Bitbucket bitbucket;
    const Json badToken = account(bitbucket.url(), "alice", std::string(password) + "\r\nX: y");
    Json answer = call(getRepositories, list(badToken));
    expectOneError(answer, 0, "fetch repositories: token contains a control character");
    const Json badName = account(bitbucket.url(), "alice\nX: y");
    expectOneError(call(getAccount, {{"account", badName}}), 0,
                   "fetch \"bitbucket\" account: sign-in name contains a control character");
    Json badEmail = emailAccount(bitbucket.url(), "alice");
    badEmail["signInName"] = std::string(email) + "\r\nX: y";
    answer = call(getMergeRequests, list(badEmail));
    expectOneError(answer, 0, "fetch merge requests: sign-in name contains a control character");
    EXPECT_EQ(answer.dump().find(email), std::string::npos);
    EXPECT_TRUE(bitbucket.server.requests().empty());
}

TEST(BitbucketClient, FollowsNextPagesInOrder) {
    Bitbucket bitbucket;
    const std::string second = bitbucket.url("/2.0/repositories?page=2&pagelen=100&role=member");
    bitbucket.answer(
        std::string("/2.0/repositories?") + repositoriesQuery,
        page(repositoryJson("{r1}", "ws/one") + "," + repositoryJson("{r2}", "ws/two"), second));
    bitbucket.answer("/2.0/repositories?page=2&pagelen=100&role=member",
                     page(repositoryJson("{r3}", "ws/three")));
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    const Json expected = Json::array({
        {{"id", "QUNDLXtyMX0="},
         {"accountID", "ACC"},
         {"name", "ws/one"},
         {"url", "https://bitbucket.org/ws/one"}},
        {{"id", "QUNDLXtyMn0="},
         {"accountID", "ACC"},
         {"name", "ws/two"},
         {"url", "https://bitbucket.org/ws/two"}},
        {{"id", "QUNDLXtyM30="},
         {"accountID", "ACC"},
         {"name", "ws/three"},
         {"url", "https://bitbucket.org/ws/three"}},
    });
    EXPECT_EQ(answer["data"]["repositories"], expected);
    const auto requests = bitbucket.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/2.0/repositories?page=2&pagelen=100&role=member");
    EXPECT_EQ(requests[1].headers.count("authorization"), 1u);
}

TEST(BitbucketClient, AFailingSecondPageGivesNoItems) {
    Bitbucket bitbucket;
    bitbucket.answer(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery,
                     page(pullRequestJson(1, "first", "{r}", "ws/r"),
                          bitbucket.url("/2.0/pullrequests/alice?page=2")));
    bitbucket.answer("/2.0/pullrequests/alice?page=2", "down for maintenance", 503);
    Json answer = call(getMergeRequests, list(account(bitbucket.url())));
    expectOneError(answer, 102, "fetch merge requests: unexpected response: request to");
    EXPECT_EQ(answer["errors"][0]["accountID"], "ACC");
    EXPECT_TRUE(answer["data"]["mergeRequests"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 2u);
}

TEST(BitbucketClient, AnEchoedAppPasswordStaysOutOfTheError) {
    Bitbucket bitbucket;
    bitbucket.answer(
        std::string("/2.0/repositories?") + repositoriesQuery,
        std::string("rejected alice:") + password + " (Basic YWxpY2U6YXBwLXMzY3JldA==)", 500);
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    expectOneError(answer, 102, "fetch repositories: unexpected response: request to");
    const std::string message = answer["errors"][0]["message"];
    EXPECT_EQ(message.find("YWxpY2U6YXBwLXMzY3JldA=="), std::string::npos) << message;
}

TEST(BitbucketClient, APageOfTheWrongShapeGivesNoItems) {
    Bitbucket bitbucket;
    bitbucket.answer(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery,
                     page(pullRequestJson(1, "first", "{r}", "ws/r") + R"(,{"id":"2"})"));
    Json answer = call(getMergeRequests, list(account(bitbucket.url())));
    expectOneError(answer, 0, "fetch merge requests: json: cannot read string");
    EXPECT_TRUE(answer["data"]["mergeRequests"].is_null());
}

struct RefusedNext {
    const char* name;
    // The "next" address; "{base}" is the server's own "http://127.0.0.1:port",
    // "{port}" its port, "{other}" a second server's address.
    const char* next;
    const char* message;
};

class BitbucketRefusedNext : public ::testing::TestWithParam<RefusedNext> {};

std::string fill(std::string text, const Bitbucket& bitbucket, const LoopbackServer& other) {
    const auto replace = [&](const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from))
            text.replace(at, from.size(), to);
    };
    replace("{base}", bitbucket.server.baseURL());
    replace("{port}", std::to_string(bitbucket.server.port()));
    replace("{other}", other.baseURL());
    return text;
}

TEST_P(BitbucketRefusedNext, EndsTheListingWithoutSendingThere) {
    Bitbucket bitbucket;
    LoopbackServer other;
    other.handle([](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"values":[]})", "application/json");
    });
    bitbucket.answer(
        std::string("/2.0/repositories?") + repositoriesQuery,
        page(repositoryJson("{r1}", "ws/one"), fill(GetParam().next, bitbucket, other)));
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    expectOneError(answer, 0, std::string("fetch repositories: ") + GetParam().message);
    EXPECT_EQ(answer["errors"][0]["accountID"], "ACC");
    EXPECT_TRUE(answer["data"]["repositories"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 1u);
    EXPECT_TRUE(other.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bitbucket, BitbucketRefusedNext,
    ::testing::Values(
        RefusedNext{"otherHostName", "http://localhost:{port}/2.0/repositories?page=2",
                    "next page: address outside the first page's scheme, host and port"},
        RefusedNext{"otherPort", "{other}/2.0/repositories?page=2",
                    "next page: address outside the first page's scheme, host and port"},
        RefusedNext{"otherScheme", "https://127.0.0.1:{port}/2.0/repositories?page=2",
                    "next page: address outside the first page's scheme, host and port"},
        RefusedNext{"relative", "/2.0/repositories?page=2", "next page: invalid address"},
        RefusedNext{"unparsable", "http://127.0.0.1:{port}/2.0/x y", "next page: invalid address"},
        RefusedNext{"notHttp", "ftp://127.0.0.1:{port}/2.0/repositories",
                    "next page: not an http or https address"},
        RefusedNext{"samePage",
                    "{base}/2.0/repositories?fields=values.uuid%2Cvalues.full_name%"
                    "2Cvalues.links.html%2Cnext&pagelen=100&role=member",
                    "next page: address of a page already fetched"}),
    [](const auto& info) { return info.param.name; });

TEST(BitbucketClient, ACyclingNextEndsWithAnError) {
    Bitbucket bitbucket;
    const std::string first = std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery;
    bitbucket.answer(first, page(pullRequestJson(1, "a", "{r}", "ws/r"),
                                 bitbucket.url("/2.0/pullrequests/alice?page=2")));
    bitbucket.answer("/2.0/pullrequests/alice?page=2", page(pullRequestJson(2, "b", "{r}", "ws/r"),
                                                            bitbucket.server.baseURL() + first));
    Json answer = call(getMergeRequests, list(account(bitbucket.url())));
    expectOneError(answer, 0, "fetch merge requests: next page: address of a page already fetched");
    EXPECT_TRUE(answer["data"]["mergeRequests"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 2u);
}

TEST(BitbucketClient, AnEndlessListingStopsAtThePageLimit) {
    Bitbucket bitbucket;
    // Every page points to a new one.
    bitbucket.server.handle([&](const httplib::Request&, httplib::Response& response) {
        const std::size_t page = bitbucket.server.requests().size();
        response.set_content(
            R"({"values":[],"next":")" +
                bitbucket.url("/2.0/repositories?page=" + std::to_string(page + 1)) + "\"}",
            "application/json");
    });
    const git::bitbucket::Client client(std::make_shared<git::HttpClient>(std::chrono::seconds(30)),
                                        3);
    auto repositories = client.FetchRepositories(
        domain::Account{"ACC", "bitbucket", "alice", bitbucket.url(), password});
    ASSERT_FALSE(repositories);
    EXPECT_EQ(repositories.error().message(), "listing has more than 3 pages");
    EXPECT_EQ(repositories.error().code(), 0);
    EXPECT_EQ(bitbucket.server.requests().size(), 3u);
}

TEST(BitbucketClient, PullRequestIdsTellRepositoriesApart) {
    Bitbucket bitbucket;
    bitbucket.answer(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery,
                     page(pullRequestJson(7, "Fix one", "{r1-uuid}", "ws/one") + "," +
                          pullRequestJson(7, "Fix two", "{r2-uuid}", "ws/two")));
    const Json expected = Json::array({
        {{"id", "QUNDLXtyMS11dWlkfS03"},
         {"accountID", "ACC"},
         {"name", "Fix one"},
         {"url", "https://bitbucket.org/pr/7"},
         {"repositoryName", "ws/one"},
         {"isOwner", true}},
        {{"id", "QUNDLXtyMi11dWlkfS03"},
         {"accountID", "ACC"},
         {"name", "Fix two"},
         {"url", "https://bitbucket.org/pr/7"},
         {"repositoryName", "ws/two"},
         {"isOwner", true}},
    });
    for (int load = 0; load < 2; ++load) {
        Json answer = call(getMergeRequests, list(account(bitbucket.url())));
        EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
        EXPECT_EQ(answer["data"]["mergeRequests"], expected);
    }
}

TEST(BitbucketClient, MissingMembersGiveEmptyFields) {
    Bitbucket bitbucket;
    bitbucket.answer(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery,
                     R"({"values":[{"title":"bare"},null]})");
    Json answer = call(getMergeRequests, list(account(bitbucket.url())));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    ASSERT_EQ(answer["data"]["mergeRequests"].size(), 2u);
    EXPECT_EQ(answer["data"]["mergeRequests"][0]["id"], "QUNDLS0w"); // "ACC--0"
    EXPECT_EQ(answer["data"]["mergeRequests"][0]["name"], "bare");
    EXPECT_EQ(answer["data"]["mergeRequests"][0]["repositoryName"], "");
}

TEST(BitbucketClient, TheUserNameStaysOnePathSegment) {
    Bitbucket bitbucket;
    bitbucket.answer(std::string("/2.0/pullrequests/..%2Frepositories?") + mergeRequestsQuery,
                     page(""));
    bitbucket.answer(std::string("/2.0/pullrequests/%2E%2E?") + mergeRequestsQuery, page(""));
    EXPECT_TRUE(call(getMergeRequests, list(account(bitbucket.url(), "../repositories")))["errors"]
                    .is_null());
    EXPECT_TRUE(call(getMergeRequests, list(account(bitbucket.url(), "..")))["errors"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 2u);
}

TEST(BitbucketClient, AnEmptyListingAnswersNull) {
    Bitbucket bitbucket;
    for (const char* body : {R"({"values":[]})", R"({"values":null,"next":""})", "{}"}) {
        bitbucket.answer(std::string("/2.0/repositories?") + repositoriesQuery, body);
        bitbucket.answer(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery, body);
        EXPECT_EQ(call(getRepositories, list(account(bitbucket.url()))),
                  Json::parse(R"({"errors":null,"data":{"repositories":null}})"))
            << body;
        EXPECT_EQ(call(getMergeRequests, list(account(bitbucket.url()))),
                  Json::parse(R"({"errors":null,"data":{"mergeRequests":null}})"))
            << body;
    }
    EXPECT_EQ(bitbucket.server.requests().size(), 6u);
}

} // namespace
