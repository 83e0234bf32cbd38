#include "BitbucketCloud.hpp"
#include "LibraryCall.hpp"
#include "LoopbackServer.hpp"
#include "domain/Base64.hpp"
#include "git/BatchClient.hpp"
#include "git/HttpClient.hpp"
#include "git/ItemCollector.hpp"
#include "git/bitbucket/Client.hpp"
#include "mirevale/libmirevale.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

using namespace mirevale;
using Json = nlohmann::json;
using mirevale::testing::BitbucketCloud;
using mirevale::testing::LoopbackServer;

namespace {

constexpr const char* repositoriesQuery =
    "fields=values.uuid%2Cvalues.full_name%2Cvalues.links.html%2Cnext&pagelen=100&role=member";
constexpr const char* mergeRequestsQuery =
    "fields=values.id%2Cvalues.title%2Cvalues.destination.repository.full_name%2Cvalues."
    "destination.repository.uuid%2Cvalues.links.html%2Cnext&pagelen=50&state=open";
constexpr const char* accountTarget = "/2.0/user?fields=username%2Cuuid";
constexpr const char* password = "app-s3cret";
// The user's UUID as the account check reports it, and as a path segment.
constexpr const char* userUUID = "{5d1e0c4a-0000-4000-8000-0000000000aa}";
constexpr const char* userSegment = "%7B5d1e0c4a-0000-4000-8000-0000000000aa%7D";

using Call = mirevale::testing::LibraryFunction;

std::string workspacesTarget() {
    return std::string("/2.0/user/workspaces?") + BitbucketCloud::WorkspacesQuery;
}

std::string repositoriesTarget(const std::string& workspace) {
    return "/2.0/repositories/" + workspace + "?" + repositoriesQuery;
}

std::string pullRequestsTarget(const std::string& workspace,
                               const std::string& user = userSegment) {
    return "/2.0/workspaces/" + workspace + "/pullrequests/" + user + "?" + mergeRequestsQuery;
}

Json call(Call function, const Json& request) {
    const std::string copy = mirevale::testing::callLibrary(function, request.dump());
    Json parsed = Json::parse(copy);
    // The confirmed account carries its token back; an error never does.
    EXPECT_EQ(parsed["errors"].dump().find(password), std::string::npos) << copy;
    return parsed;
}

// An account of five keys, saved with an app password, as the account check
// of the day left it: with the user's UUID.
Json account(const std::string& url, const std::string& username = "alice",
             const std::string& token = password) {
    return {{"id", "ACC"}, {"provider", "bitbucket"}, {"username", username},
            {"url", url},  {"token", token},          {"userUUID", userUUID}};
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

std::string page(const std::string& values, const std::string& next = "") {
    return BitbucketCloud::page(values, next);
}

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

Json repositoryItem(const std::string& uuid, const std::string& name) {
    return {{"id", domain::itemID("ACC", uuid)},
            {"accountID", "ACC"},
            {"name", name},
            {"url", "https://bitbucket.org/" + name}};
}

Json pullRequestItem(int id, const std::string& title, const std::string& uuid,
                     const std::string& repository) {
    return {{"id", domain::itemID("ACC", uuid + "-" + std::to_string(id))},
            {"accountID", "ACC"},
            {"name", title},
            {"url", "https://bitbucket.org/pr/" + std::to_string(id)},
            {"repositoryName", repository},
            {"isOwner", true}};
}

// The items of several workspaces arrive in the order of their answers.
Json sorted(Json items) {
    if (!items.is_array())
        return items;
    std::sort(items.begin(), items.end(),
              [](const Json& a, const Json& b) { return a["name"] < b["name"]; });
    return items;
}

void expectOneError(Json answer, int code, const std::string& messageStart = "") {
    ASSERT_TRUE(answer["errors"].is_array()) << answer.dump();
    ASSERT_EQ(answer["errors"].size(), 1u) << answer.dump();
    EXPECT_EQ(answer["errors"][0]["code"], code) << answer.dump();
    const std::string message = answer["errors"][0]["message"];
    EXPECT_EQ(message.rfind(messageStart, 0), 0u) << message;
}

// One workspace, "ws", for the tests of everything but the workspaces.
void oneWorkspace(BitbucketCloud& bitbucket) {
    bitbucket.workspaces({"ws"});
}

// -- the account check

TEST(BitbucketClient, ConfirmsTheAccountWithTheNameAsBitbucketWritesIt) {
    BitbucketCloud bitbucket;
    bitbucket.answer(accountTarget, R"({"username":"Alice","nickname":"x"})");
    Json fiveKeys = account(bitbucket.url(), "alice");
    fiveKeys.erase("userUUID");
    Json answer = call(getAccount, {{"account", fiveKeys}});
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    Json expected = fiveKeys;
    expected["username"] = "Alice";
    EXPECT_EQ(answer["data"]["account"], expected);
    ASSERT_EQ(bitbucket.server.requests().size(), 1u);
    EXPECT_EQ(bitbucket.server.requests()[0].method, "GET");
}

TEST(BitbucketClient, AnAccountAnswerWithoutUserNameKeepsTheCheckedName) {
    BitbucketCloud bitbucket;
    for (const char* body :
         {R"({"display_name":"Alice A."})", R"({"username":null})", R"({"username":""})"}) {
        bitbucket.answer(accountTarget, body);
        Json answer = call(getAccount, {{"account", account(bitbucket.url(), "alice")}});
        EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
        EXPECT_EQ(answer["data"]["account"]["username"], "alice") << body;
    }
}

// Bitbucket Cloud takes an API token with the Atlassian account's e-mail
// address; the account check reports the user name, which the lists show,
// and the UUID, which the pull-request listings take, while every request
// still signs in with the e-mail address.
TEST(BitbucketClient, SignsInWithTheEmailAndKeepsTheReportedNameAndUUID) {
    BitbucketCloud bitbucket;
    bitbucket.accept(basic(email, apiToken));
    bitbucket.answer(accountTarget,
                     std::string(R"({"username":"alice_a","uuid":")") + userUUID + "\"}");
    oneWorkspace(bitbucket);
    bitbucket.answer(repositoriesTarget("ws"), page(repositoryJson("{r}", "ws/app")));
    bitbucket.answer(pullRequestsTarget("ws"), page(pullRequestJson(3, "Fix", "{r}", "ws/app")));

    Json unchecked = emailAccount(bitbucket.url());
    unchecked.erase("userUUID");
    const std::string checked =
        mirevale::testing::callLibrary(getAccount, Json{{"account", unchecked}}.dump());
    // The reported name in "username", the sign-in name and the UUID beside it.
    EXPECT_EQ(checked, R"({"errors":null,"data":{"account":{"id":"ACC","provider":"bitbucket",)"
                       R"("username":"alice_a","signInName":"alice.a@example.com","userUUID":")" +
                           std::string(userUUID) + R"(","url":")" + bitbucket.url() +
                           R"(","token":"ATATT3xFfGF0-api-token"}}})");
    const Json confirmed = Json::parse(checked)["data"]["account"];

    Json repositories = call(getRepositories, list(confirmed));
    EXPECT_TRUE(repositories["errors"].is_null()) << repositories.dump();
    EXPECT_EQ(repositories["data"]["repositories"][0]["name"], "ws/app");
    Json mergeRequests = call(getMergeRequests, list(confirmed));
    EXPECT_TRUE(mergeRequests["errors"].is_null()) << mergeRequests.dump();
    EXPECT_EQ(mergeRequests["data"]["mergeRequests"][0]["name"], "Fix");

    const auto requests = bitbucket.server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[4].target, pullRequestsTarget("ws"));
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.find("authorization")->second, basic(email, apiToken));
        EXPECT_EQ(request.target.find("example.com"), std::string::npos) << request.target;
    }
}

// An account of five keys signs in with its user name, and its answer is the
// one it always was, key for key.
TEST(BitbucketClient, AnAccountWithoutSignInNameSignsInWithItsUserName) {
    BitbucketCloud bitbucket;
    bitbucket.accept(basic("alice", password));
    bitbucket.answer(accountTarget, R"({"username":"alice"})");
    oneWorkspace(bitbucket);
    bitbucket.answer(pullRequestsTarget("ws"), page(""));
    Json fiveKeys = account(bitbucket.url());
    fiveKeys.erase("userUUID");
    Json emptySignInName = fiveKeys;
    emptySignInName["signInName"] = "";
    for (const Json& object : {fiveKeys, emptySignInName}) {
        EXPECT_EQ(mirevale::testing::callLibrary(getAccount, Json{{"account", object}}.dump()),
                  R"({"errors":null,"data":{"account":{"id":"ACC","provider":"bitbucket",)"
                  R"("username":"alice","url":")" +
                      bitbucket.url() + R"(","token":"app-s3cret"}}})");
    }
    EXPECT_TRUE(call(getMergeRequests, list(account(bitbucket.url())))["errors"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 4u);
}

// Signed in with the e-mail address, an answer without a user name leaves
// the account nothing to be shown by: the check fails.
TEST(BitbucketClient, AnEmailAccountWhoseCheckNamesNoUserIsRefused) {
    BitbucketCloud bitbucket;
    for (const char* body : {R"({"display_name":"Alice A."})", R"({"username":""})"}) {
        bitbucket.answer(accountTarget, body);
        Json answer = call(getAccount, {{"account", emailAccount(bitbucket.url())}});
        expectOneError(answer, 102,
                       "fetch \"bitbucket\" account: unexpected response: account answer "
                       "names no user");
        EXPECT_EQ(answer["errors"][0]["message"].get<std::string>().find(email), std::string::npos);
    }
}

TEST(BitbucketClient, AccountCheckFailuresKeepTheirCodes) {
    BitbucketCloud bitbucket;
    bitbucket.answer(accountTarget, "", 401);
    expectOneError(call(getAccount, {{"account", account(bitbucket.url())}}), 101,
                   "fetch \"bitbucket\" account: unauthorized");
    bitbucket.answer(accountTarget, R"({"username":7})");
    expectOneError(call(getAccount, {{"account", account(bitbucket.url())}}), 0,
                   "fetch \"bitbucket\" account: json: cannot read number");
    bitbucket.answer(accountTarget, "");
    expectOneError(call(getAccount, {{"account", account(bitbucket.url())}}), 0,
                   "fetch \"bitbucket\" account: json:");
}

// -- the workspaces

// Repositories of three workspaces: the listing of workspaces in two pages,
// one workspace's repositories in two pages, one workspace empty.
TEST(BitbucketWorkspaces, ListsTheRepositoriesOfEveryWorkspace) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme", "bolt", "quiet"}, 2);
    const std::string second = bitbucket.url("/2.0/repositories/acme?page=2");
    bitbucket.answer(repositoriesTarget("acme"), page(repositoryJson("{a1}", "acme/one") + "," +
                                                          repositoryJson("{a2}", "acme/two"),
                                                      second));
    bitbucket.answer("/2.0/repositories/acme?page=2", page(repositoryJson("{a3}", "acme/three")));
    bitbucket.answer(repositoriesTarget("bolt"), page(repositoryJson("{b1}", "bolt/nut")));
    bitbucket.answer(repositoriesTarget("quiet"), page(""));

    Json answer = call(getRepositories, list(emailAccount(bitbucket.url(), "alice_a")));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    // Ids as they always were: the account's and the repository's own.
    const Json expected = Json::array({
        repositoryItem("{a1}", "acme/one"),
        repositoryItem("{a3}", "acme/three"),
        repositoryItem("{a2}", "acme/two"),
        repositoryItem("{b1}", "bolt/nut"),
    });
    EXPECT_EQ(sorted(answer["data"]["repositories"]), expected);
    EXPECT_EQ(repositoryItem("{a1}", "acme/one")["id"], "QUNDLXthMX0="); // "ACC-{a1}"
    // A workspace's pages keep their order.
    const auto& items = answer["data"]["repositories"];
    const auto at = [&](const std::string& name) {
        return std::find_if(items.begin(), items.end(),
                            [&](const Json& item) { return item["name"] == name; });
    };
    EXPECT_LT(at("acme/two"), at("acme/three"));

    auto targets = bitbucket.targets();
    EXPECT_EQ(targets.front(), workspacesTarget());
    EXPECT_TRUE(bitbucket.removedTargets().empty());
    std::sort(targets.begin(), targets.end());
    std::vector<std::string> asked{
        repositoriesTarget("acme"), "/2.0/repositories/acme?page=2",
        repositoriesTarget("bolt"), repositoriesTarget("quiet"),
        workspacesTarget(),         workspacesTarget() + "&page=2",
    };
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(targets, asked);
}

TEST(BitbucketWorkspaces, ListsTheUsersPullRequestsOfEveryWorkspace) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme", "bolt", "quiet"}, 2);
    bitbucket.answer(pullRequestsTarget("acme"),
                     page(pullRequestJson(7, "Fix one", "{a1}", "acme/one")));
    bitbucket.answer(pullRequestsTarget("bolt"),
                     page(pullRequestJson(7, "Fix nut", "{b1}", "bolt/nut") + "," +
                          pullRequestJson(8, "Oil nut", "{b1}", "bolt/nut")));
    bitbucket.answer(pullRequestsTarget("quiet"), page(""));

    Json answer = call(getMergeRequests, list(emailAccount(bitbucket.url(), "alice_a")));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    const Json expected = Json::array({
        pullRequestItem(7, "Fix nut", "{b1}", "bolt/nut"),
        pullRequestItem(7, "Fix one", "{a1}", "acme/one"),
        pullRequestItem(8, "Oil nut", "{b1}", "bolt/nut"),
    });
    EXPECT_EQ(sorted(answer["data"]["mergeRequests"]), expected);
    // "ACC-{a1}-7", as before the workspaces.
    EXPECT_EQ(pullRequestItem(7, "", "{a1}", "")["id"], "QUNDLXthMX0tNw==");
    EXPECT_TRUE(bitbucket.removedTargets().empty());
    EXPECT_EQ(bitbucket.server.requests().size(), 5u);
}

// An account checked before its UUID was kept asks Bitbucket for it, once
// per listing, and only when it has a workspace to ask in.
TEST(BitbucketWorkspaces, AnAccountWithoutItsUUIDAsksForIt) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme", "bolt"}, 1);
    bitbucket.answer("/2.0/user?fields=uuid",
                     std::string(R"({"uuid":")") + userUUID + R"(","username":"x"})");
    bitbucket.answer(pullRequestsTarget("acme"), page(pullRequestJson(1, "a", "{a1}", "acme/a")));
    bitbucket.answer(pullRequestsTarget("bolt"), page(pullRequestJson(2, "b", "{b1}", "bolt/b")));
    Json unchecked = emailAccount(bitbucket.url(), "alice_a");
    unchecked.erase("userUUID");
    Json answer = call(getMergeRequests, list(unchecked));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    EXPECT_EQ(answer["data"]["mergeRequests"].size(), 2u);
    const auto targets = bitbucket.targets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/2.0/user?fields=uuid"), 1);
    EXPECT_EQ(targets.size(), 5u);

    bitbucket.answer("/2.0/user?fields=uuid", R"({"username":"x"})");
    expectOneError(call(getMergeRequests, list(unchecked)), 102,
                   "fetch merge requests: unexpected response: account answer names no uuid");
    EXPECT_TRUE(bitbucket.removedTargets().empty());
}

// The UUID goes into the keyring and onto every pull-request request: only a
// UUID in braces is taken, at the check and when a listing asks for it.
TEST(BitbucketClient, TakesOnlyAUUIDInBracesFromTheAccountAnswer) {
    const std::pair<const char*, std::string> wrong[] = {
        {"withoutBraces", "5d1e0c4a-0000-4000-8000-0000000000aa"},
        {"oneDigitShort", "{5d1e0c4a-0000-4000-8000-0000000000a}"},
        {"oneDigitLong", "{5d1e0c4a-0000-4000-8000-0000000000aaa}"},
        {"notHexadecimal", "{5d1e0c4a-0000-4000-8000-0000000000zz}"},
        {"groupsMisplaced", "{5d1e0c4a0-000-4000-8000-0000000000aa}"},
        {"pathInside", "{5d1e0c4a-0000-4000-8000-00000000/../}"},
        {"spaceAround", " {5d1e0c4a-0000-4000-8000-0000000000aa}"},
        {"lineBreak", "{5d1e0c4a-0000-4000-8000-0000000000aa}\\n"},
        {"nonAscii", "{5d1e0c4a-0000-4000-8000-0000000000Ã¤}"},
        {"megabyte", "{" + std::string(1 << 20, 'a') + "}"},
    };
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme"});
    Json stale = emailAccount(bitbucket.url(), "alice_a");
    for (const auto& [name, uuid] : wrong) {
        const std::string body = R"({"username":"alice_a","uuid":")" + uuid + R"("})";
        bitbucket.answer(accountTarget, body);
        Json checked = call(getAccount, {{"account", emailAccount(bitbucket.url())}});
        expectOneError(checked, 102,
                       "fetch \"bitbucket\" account: unexpected response: account answer's uuid "
                       "is not a UUID in braces (");
        EXPECT_LT(checked.dump().size(), 1000u) << name;

        // Stored before it was checked: asked for afresh, and checked the same.
        bitbucket.answer("/2.0/user?fields=uuid", body);
        stale["userUUID"] = uuid;
        bitbucket.server.clearRecords();
        expectOneError(call(getMergeRequests, list(stale)), 102,
                       "fetch merge requests: unexpected response: account answer's uuid is "
                       "not a UUID in braces (");
        for (const auto& target : bitbucket.targets())
            EXPECT_EQ(target.find("/pullrequests/"), std::string::npos) << name << ": " << target;
    }

    // Braces around the right shape, in either case of hexadecimal digits.
    const std::string upper = "{5D1E0C4A-0000-4000-8000-0000000000AA}";
    bitbucket.answer(accountTarget, R"({"username":"alice_a","uuid":")" + upper + R"("})");
    Json checked = call(getAccount, {{"account", emailAccount(bitbucket.url())}});
    EXPECT_EQ(checked["data"]["account"]["userUUID"], upper) << checked.dump();
    bitbucket.answer("/2.0/user?fields=uuid", std::string(R"({"uuid":")") + userUUID + "\"}");
    bitbucket.answer(pullRequestsTarget("acme"), page(pullRequestJson(1, "a", "{a1}", "acme/a")));
    stale["userUUID"] = "{not-a-uuid}";
    Json healed = call(getMergeRequests, list(stale));
    EXPECT_TRUE(healed["errors"].is_null()) << healed.dump();
    EXPECT_EQ(healed["data"]["mergeRequests"].size(), 1u);
}

TEST(BitbucketWorkspaces, AUserInNoWorkspaceHasEmptyLists) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({});
    Json unchecked = emailAccount(bitbucket.url(), "alice_a");
    unchecked.erase("userUUID");
    EXPECT_EQ(call(getRepositories, list(unchecked)),
              Json::parse(R"({"errors":null,"data":{"repositories":null}})"));
    EXPECT_EQ(call(getMergeRequests, list(unchecked)),
              Json::parse(R"({"errors":null,"data":{"mergeRequests":null}})"));
    // Nothing but the workspace listing: not even the user's UUID is needed.
    EXPECT_EQ(bitbucket.targets(), std::vector<std::string>(2, workspacesTarget()));
}

// What the account's answer is when one of its three workspaces answers so.
struct FailingWorkspace {
    const char* name;
    int firstPageStatus; // of workspace "bolt"; 200 when its second page fails
    const char* body;
    bool everyWorkspace; // every workspace answers the same
    bool othersStand;    // the others' items, beside an error naming "bolt"
    int code;
};

class BitbucketFailingWorkspace : public ::testing::TestWithParam<FailingWorkspace> {};

TEST_P(BitbucketFailingWorkspace, IsPassedOverOrFailsTheAccount) {
    const auto& param = GetParam();
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme", "bolt", "cork"}, 2);
    for (const std::string workspace : {"acme", "bolt", "cork"}) {
        const bool failing = param.everyWorkspace || workspace == "bolt";
        if (!failing) {
            bitbucket.answer(repositoriesTarget(workspace),
                             page(repositoryJson("{" + workspace + "}", workspace + "/r")));
        } else if (param.firstPageStatus != 200) {
            bitbucket.answer(repositoriesTarget(workspace), param.body, param.firstPageStatus);
        } else {
            const std::string second = "/2.0/repositories/" + workspace + "?page=2";
            bitbucket.answer(repositoriesTarget(workspace),
                             page(repositoryJson("{" + workspace + "}", workspace + "/r"),
                                  bitbucket.url(second)));
            bitbucket.answer(second, param.body, 403);
        }
    }
    Json answer = call(getRepositories, list(emailAccount(bitbucket.url(), "alice_a")));
    if (param.othersStand) {
        expectOneError(answer, param.code,
                       "fetch repositories: workspace \"bolt\" left out: unexpected response: "
                       "request to");
        EXPECT_EQ(answer["errors"][0]["accountID"], "ACC");
        EXPECT_EQ(
            sorted(answer["data"]["repositories"]),
            Json::array({repositoryItem("{acme}", "acme/r"), repositoryItem("{cork}", "cork/r")}));
    } else {
        expectOneError(answer, param.code, "fetch repositories: unexpected response: request to");
        EXPECT_EQ(answer["errors"][0]["accountID"], "ACC");
        EXPECT_TRUE(answer["data"]["repositories"].is_null()) << answer.dump();
    }
    EXPECT_TRUE(bitbucket.removedTargets().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bitbucket, BitbucketFailingWorkspace,
    ::testing::Values(
        // Access taken away since the workspaces were listed, or an IP
        // allow-list: the others stand, and the account says which it left out.
        FailingWorkspace{"forbidden", 403, R"({"type":"error","error":{"message":"Forbidden"}})",
                         false, true, 102},
        FailingWorkspace{"notFound", 404, R"({"type":"error"})", false, true, 102},
        // A token without a scope: every workspace refuses alike.
        FailingWorkspace{"missingScope", 403,
                         R"({"type":"error","error":{"message":"Your credentials lack one or )"
                         R"(more required privilege scopes."}})",
                         false, false, 102},
        FailingWorkspace{"everyWorkspaceForbidden", 403, R"({"type":"error"})", true, false, 102},
        FailingWorkspace{"serverError", 500, "down for maintenance", false, false, 102},
        // Once a workspace's items are in the list they stay with the account's fate.
        FailingWorkspace{"forbiddenSecondPage", 200, R"({"type":"error"})", false, false, 102}),
    [](const auto& info) { return info.param.name; });

// Every workspace left out is counted; the first to refuse is named with its answer.
TEST(BitbucketWorkspaces, SeveralWorkspacesLeftOutAreNamedBesideTheOthersItems) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme", "bolt", "cork", "dune"}, 2);
    for (const std::string workspace : {"acme", "cork"}) {
        bitbucket.answer(repositoriesTarget(workspace),
                         page(repositoryJson("{" + workspace + "}", workspace + "/r")));
        bitbucket.answer(pullRequestsTarget(workspace),
                         page(pullRequestJson(1, workspace, "{" + workspace + "}", workspace)));
    }
    for (const std::string workspace : {"bolt", "dune"}) {
        bitbucket.answer(repositoriesTarget(workspace), R"({"type":"error"})", 403);
        bitbucket.answer(pullRequestsTarget(workspace), R"({"type":"error"})", 404);
    }
    const Json object = emailAccount(bitbucket.url(), "alice_a");
    for (const auto& [function, key, context] :
         {std::tuple{&getRepositories, "repositories", "fetch repositories"},
          std::tuple{&getMergeRequests, "mergeRequests", "fetch merge requests"}}) {
        Json answer = call(function, list(object));
        ASSERT_EQ(answer["errors"].size(), 1u) << answer.dump();
        EXPECT_EQ(answer["errors"][0]["code"], 102);
        EXPECT_EQ(answer["errors"][0]["accountID"], "ACC");
        const std::string message = answer["errors"][0]["message"];
        const bool namesOne =
            message.rfind(std::string(context) + ": workspaces \"bolt\" and 1 more left out: ",
                          0) == 0 ||
            message.rfind(std::string(context) + ": workspaces \"dune\" and 1 more left out: ",
                          0) == 0;
        EXPECT_TRUE(namesOne) << message;
        EXPECT_EQ(answer["data"][key].size(), 2u) << answer.dump();
    }
}

// Each workspace costs a page at least: a list of more workspaces than the
// account has pages left fails as soon as it says so, and no workspace is
// asked for.
TEST(BitbucketWorkspaces, AWorkspaceListThatOutgrowsThePagesLeftFails) {
    BitbucketCloud bitbucket;
    std::vector<std::string> slugs;
    for (int i = 0; i < 40; ++i)
        slugs.push_back("w" + std::to_string(i));
    bitbucket.workspaces(slugs, 4);
    const git::bitbucket::Client client(std::make_shared<git::HttpClient>(std::chrono::seconds(30)),
                                        10);
    auto repositories = client.FetchRepositories(domain::Account{.ID = "ACC",
                                                                 .Provider = "bitbucket",
                                                                 .Username = "alice",
                                                                 .URL = bitbucket.url(),
                                                                 .Token = password,
                                                                 .UserUUID = userUUID});
    ASSERT_FALSE(repositories);
    EXPECT_EQ(repositories.error().message(),
              "listing has more workspaces (12) than pages left (7)");
    EXPECT_EQ(bitbucket.targets().size(), 3u);

    // A server that names a thousand workspaces and more on its first page.
    std::string values;
    for (int i = 0; i < 1200; ++i)
        values += std::string(values.empty() ? "" : ",") + R"({"workspace":{"slug":"s)" +
                  std::to_string(i) + R"("}})";
    bitbucket.answer(workspacesTarget(), page(values, bitbucket.url("/2.0/user/workspaces?p=2")));
    bitbucket.server.clearRecords();
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    expectOneError(answer, 0,
                   "fetch repositories: listing has more workspaces (1200) than pages left (999)");
    EXPECT_EQ(bitbucket.targets(), std::vector<std::string>{workspacesTarget()});
}

// What a page of the workspace listing holds when none of its values names a
// workspace is not the listing asked for.
TEST(BitbucketWorkspaces, AWorkspacePageThatNamesNoWorkspaceFails) {
    const std::string longSlug(256, 'w');
    const std::pair<const char*, std::string> pages[] = {
        {"noWorkspace", R"({"type":"workspace_access"})"},
        {"noSlug", R"({"workspace":{"name":"Acme"}})"},
        {"emptySlug", R"({"workspace":{"slug":""}})"},
        {"nullSlug", R"({"workspace":{"slug":null}})"},
        {"slugFarTooLong", R"({"workspace":{"slug":")" + longSlug + R"("}})"},
        {"several", R"({"workspace":{}},{"workspace":{"slug":""}},{"permission":"member"})"},
    };
    BitbucketCloud bitbucket;
    for (const auto& [name, values] : pages) {
        bitbucket.answer(workspacesTarget(), page(values));
        bitbucket.server.clearRecords();
        Json answer = call(getRepositories, list(account(bitbucket.url())));
        expectOneError(answer, 102,
                       "fetch repositories: unexpected response: workspace listing names no "
                       "workspace slug");
        EXPECT_EQ(bitbucket.targets().size(), 1u) << name;
    }
    // Beside one that does, they are passed over.
    bitbucket.answer(workspacesTarget(), page(R"({"workspace":{"slug":")" + longSlug +
                                              R"("}},{"workspace":{"slug":"acme"}})"));
    bitbucket.answer(repositoriesTarget("acme"), page(repositoryJson("{a}", "acme/a")));
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    EXPECT_EQ(answer["data"]["repositories"].size(), 1u);
}

// Large pages are held whole while they are read: once an account's pages
// are large, its workspaces ask for them one at a time.
TEST(BitbucketWorkspaces, LargePagesAreAskedForOneAtATime) {
    constexpr std::size_t Workspaces = 4;
    const std::string padding(5 << 20, 'p');
    BitbucketCloud bitbucket;
    std::vector<std::string> slugs;
    for (std::size_t i = 0; i < Workspaces; ++i) {
        const std::string slug = "w" + std::to_string(i);
        slugs.push_back(slug);
        const std::string second = "/2.0/repositories/" + slug + "?page=2";
        const auto large = [&](const std::string& uuid, const std::string& next) {
            std::string body = page(repositoryJson(uuid, slug + "/" + uuid), next);
            body.insert(1, R"("padding":")" + padding + R"(",)");
            return body;
        };
        bitbucket.answer(repositoriesTarget(slug), large("{1}", bitbucket.url(second)));
        bitbucket.answer(second, large("{2}", ""));
    }
    bitbucket.workspaces(slugs, 100);

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t laterPagesAtOnce = 0;
    std::size_t mostLaterPagesAtOnce = 0;
    bitbucket.beforeEachAnswer([&](const httplib::Request& request) {
        if (request.target.find("?page=2") == std::string::npos)
            return;
        std::unique_lock lock(mutex);
        mostLaterPagesAtOnce = std::max(mostLaterPagesAtOnce, ++laterPagesAtOnce);
        changed.notify_all();
        // Long enough for another to come if the client let it.
        changed.wait_for(lock, std::chrono::milliseconds(200),
                         [&] { return laterPagesAtOnce > 1; });
        --laterPagesAtOnce;
    });
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump().substr(0, 500);
    EXPECT_EQ(answer["data"]["repositories"].size(), 2 * Workspaces);
    EXPECT_EQ(mostLaterPagesAtOnce, 1u);
}

TEST(BitbucketWorkspaces, AFailingWorkspaceListingFailsTheAccount) {
    BitbucketCloud bitbucket;
    bitbucket.answer(workspacesTarget(),
                     R"({"type":"error","error":{"message":"Your credentials lack one or more )"
                     R"(required privilege scopes."}})",
                     403);
    expectOneError(call(getRepositories, list(emailAccount(bitbucket.url(), "alice_a"))), 102,
                   "fetch repositories: unexpected response: request to");
    bitbucket.answer(workspacesTarget(), "", 401);
    expectOneError(call(getMergeRequests, list(emailAccount(bitbucket.url(), "alice_a"))), 101,
                   "fetch merge requests: unauthorized");
    bitbucket.answer(workspacesTarget(), R"({"values":[{"workspace":{"slug":7}}]})");
    expectOneError(call(getRepositories, list(emailAccount(bitbucket.url(), "alice_a"))), 0,
                   "fetch repositories: json: cannot read number");
    EXPECT_EQ(bitbucket.server.requests().size(), 3u);
}

// A workspace without a slug is not asked for: the bare path is the listing
// across workspaces that Bitbucket removed. One listed on two pages is asked
// for once.
TEST(BitbucketWorkspaces, AsksForEachNamedWorkspaceOnce) {
    BitbucketCloud bitbucket;
    const std::string second = "/2.0/user/workspaces?page=2";
    bitbucket.answer(workspacesTarget(),
                     page(R"({"workspace":{"slug":"acme"}},{"workspace":{}},{"workspace":)"
                          R"({"slug":""}},{"type":"workspace_access"})",
                          bitbucket.url(second)));
    bitbucket.answer(second, page(R"({"workspace":{"slug":"acme"}})"));
    bitbucket.answer(repositoriesTarget("acme"), page(repositoryJson("{a1}", "acme/one")));
    Json answer = call(getRepositories, list(emailAccount(bitbucket.url(), "alice_a")));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    EXPECT_EQ(answer["data"]["repositories"].size(), 1u);
    EXPECT_EQ(bitbucket.targets(),
              (std::vector<std::string>{workspacesTarget(), second, repositoriesTarget("acme")}));
    EXPECT_TRUE(bitbucket.removedTargets().empty());
}

// The slug goes into the path as one segment, whatever Bitbucket wrote.
TEST(BitbucketWorkspaces, AWorkspaceSlugStaysOnePathSegment) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"..", "a/b"}, 2);
    bitbucket.answer(repositoriesTarget("%2E%2E"), page(""));
    bitbucket.answer(repositoriesTarget("a%2Fb"), page(""));
    EXPECT_TRUE(call(getRepositories, list(account(bitbucket.url())))["errors"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 3u);
    EXPECT_TRUE(bitbucket.removedTargets().empty());
}

// The account's workspaces are listed several at a time, never more than the
// client's bound: the server holds each answer until as many requests as the
// bound are waiting (or a long while has passed), and counts.
TEST(BitbucketWorkspaces, ListsAFewWorkspacesAtOnce) {
    constexpr std::size_t Workspaces = 10;
    constexpr std::size_t Bound = git::bitbucket::Client::WorkspacesAtOnce;
    static_assert(Bound > 1 && Bound < Workspaces);
    BitbucketCloud bitbucket;
    std::vector<std::string> slugs;
    for (std::size_t i = 0; i < Workspaces; ++i) {
        slugs.push_back("w" + std::to_string(i));
        bitbucket.answer(repositoriesTarget(slugs.back()),
                         page(repositoryJson("{" + slugs.back() + "}", slugs.back() + "/r")));
    }
    bitbucket.workspaces(slugs, 100);

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t waiting = 0;
    std::size_t answered = 0;
    std::size_t mostAtOnce = 0;
    bitbucket.beforeEachAnswer([&](const httplib::Request& request) {
        if (request.path.rfind("/2.0/repositories/", 0) != 0)
            return;
        std::unique_lock lock(mutex);
        mostAtOnce = std::max(mostAtOnce, ++waiting);
        changed.notify_all();
        // The last round has fewer: it goes once every earlier one is answered.
        changed.wait_for(lock, std::chrono::seconds(30),
                         [&] { return waiting >= std::min(Bound, Workspaces - answered); });
        --waiting;
        ++answered;
        changed.notify_all();
    });
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    EXPECT_EQ(answer["data"]["repositories"].size(), Workspaces);
    EXPECT_EQ(mostAtOnce, Bound);
}

TEST(BitbucketWorkspaces, ThePageLimitCountsTheWholeAccount) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme", "bolt"}, 2);
    for (const std::string workspace : {"acme", "bolt"}) {
        const std::string second = "/2.0/repositories/" + workspace + "?page=2";
        bitbucket.answer(
            repositoriesTarget(workspace),
            page(repositoryJson("{" + workspace + "1}", workspace + "/1"), bitbucket.url(second)));
        bitbucket.answer(second, page(repositoryJson("{" + workspace + "2}", workspace + "/2")));
    }
    Json object = account(bitbucket.url());
    const auto fetch = [&](std::size_t pageLimit) {
        const git::bitbucket::Client client(
            std::make_shared<git::HttpClient>(std::chrono::seconds(30)), pageLimit);
        return client.FetchRepositories(domain::Account{.ID = "ACC",
                                                        .Provider = "bitbucket",
                                                        .Username = "alice",
                                                        .URL = bitbucket.url(),
                                                        .Token = password,
                                                        .UserUUID = userUUID});
    };
    // The workspace listing and two pages of each workspace.
    auto repositories = fetch(5);
    ASSERT_TRUE(repositories) << repositories.error().message();
    EXPECT_EQ(repositories->size(), 4u);
    repositories = fetch(4);
    ASSERT_FALSE(repositories);
    EXPECT_EQ(repositories.error().message(), "listing has more than 4 pages");
    EXPECT_EQ(repositories.error().code(), 0);
}

// The cap on what one account's listing holds counts all its workspaces:
// each alone stays below it, together they pass it.
TEST(BitbucketWorkspaces, TheListingCapCountsTheWholeAccount) {
    BitbucketCloud bitbucket;
    bitbucket.workspaces({"acme", "bolt", "cork"}, 3);
    for (const std::string workspace : {"acme", "bolt", "cork"}) {
        std::string values;
        for (int i = 0; i < 20; ++i) {
            const std::string name = workspace + "/repository-" + std::to_string(i);
            values += (values.empty() ? "" : ",") + repositoryJson("{" + name + "}", name);
        }
        bitbucket.answer(repositoriesTarget(workspace), page(values));
    }
    git::BatchClient::ClientTable clients;
    clients.emplace("bitbucket", std::make_shared<git::bitbucket::Client>(
                                     std::make_shared<git::HttpClient>(std::chrono::seconds(30))));
    const domain::Account owner{.ID = "ACC",
                                .Provider = "bitbucket",
                                .Username = "alice",
                                .URL = bitbucket.url(),
                                .Token = password,
                                .UserUUID = userUUID};
    auto all = git::BatchClient(clients).FetchRepositories({owner});
    EXPECT_FALSE(all.error);
    ASSERT_EQ(all.items.size(), 60u);

    // What one workspace's items take, as the account's list holds them.
    git::ItemCollector<domain::Repository> oneWorkspace;
    std::vector<domain::Repository> first(all.items.begin(), all.items.begin() + 20);
    oneWorkspace.reserve(20);
    (void)oneWorkspace.add(std::move(first));
    const git::BatchClient capped(clients, {.maxBytes = oneWorkspace.heldBytes() * 3 / 2});
    auto refused = capped.FetchRepositories({owner});
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->message().find("listing stopped after"), std::string::npos)
        << refused.error->message();
    EXPECT_TRUE(refused.items.empty());
}

// -- addresses, requests and paging, in one workspace

TEST(BitbucketClient, NoRequestGoesToARemovedEndpoint) {
    BitbucketCloud bitbucket;
    // What a request across workspaces would meet there, as Bitbucket Cloud answers it.
    const auto removed = [&](const std::string& target) {
        httplib::Client client(bitbucket.server.baseURL());
        const auto result = client.Get(target);
        return result ? std::to_string(result->status) + " " + result->body : std::string("none");
    };
    EXPECT_EQ(removed(std::string("/2.0/repositories?") + repositoriesQuery),
              std::string("410 ") + BitbucketCloud::RemovedAnswer);
    EXPECT_EQ(removed(std::string("/2.0/pullrequests/alice?") + mergeRequestsQuery),
              std::string("410 ") + BitbucketCloud::RemovedAnswer);
    bitbucket.server.clearRecords();

    bitbucket.answer(accountTarget, R"({"username":"alice"})");
    oneWorkspace(bitbucket);
    bitbucket.answer(repositoriesTarget("ws"), page(""));
    bitbucket.answer(pullRequestsTarget("ws"), page(""));
    for (const Json& object : {account(bitbucket.url()), emailAccount(bitbucket.url(), "a")}) {
        EXPECT_TRUE(call(getAccount, {{"account", object}})["errors"].is_null());
        EXPECT_TRUE(call(getRepositories, list(object))["errors"].is_null());
        EXPECT_TRUE(call(getMergeRequests, list(object))["errors"].is_null());
    }
    EXPECT_EQ(bitbucket.server.requests().size(), 10u);
    EXPECT_TRUE(bitbucket.removedTargets().empty()) << bitbucket.removedTargets().front();
}

TEST(BitbucketClient, AnEchoedEmailAndTokenStayOutOfTheError) {
    BitbucketCloud bitbucket;
    const std::string echo = std::string("rejected ") + email + ":" + apiToken + " (" +
                             basic(email, apiToken) + ") for " + email;
    oneWorkspace(bitbucket);
    bitbucket.answer(repositoriesTarget("ws"), echo, 500);
    bitbucket.answer(accountTarget, echo, 403);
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

// A server writes what it echoes as it pleases: in its own letter case, with
// percent escapes, inside JSON with \u escapes.
TEST(BitbucketClient, AnEchoedEmailAndTokenStayOutOfTheErrorInEveryForm) {
    struct Echo {
        const char* name;
        std::string body;
        std::string quoted; // as the error text quotes the body
    };
    const Echo echoes[] = {
        {"emailUpperCase", "for ALICE.A@EXAMPLE.COM", R"("for ***")"},
        {"emailLowerCase", "for alice.a@example.com", R"("for ***")"},
        {"emailPercentEscaped", "u=alice.a%40example.com", R"("u=***")"},
        {"emailJsonEscaped", R"({"user":"alice.a\u0040example.com"})", R"("{\"user\":\"***\"}")"},
        {"tokenJsonEscaped", R"({"token":"ATATT3xFfGF0\u002dapi\u002dtoken"})",
         R"("{\"token\":\"***\"}")"},
        {"tokenPercentEscaped", "t=ATATT3xFfGF0%2Dapi%2dtoken", R"("t=***")"},
    };
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    for (const auto& echo : echoes) {
        bitbucket.answer(repositoriesTarget("ws"), echo.body, 500);
        Json answer = call(getRepositories, list(emailAccount(bitbucket.url(), "alice_a")));
        expectOneError(answer, 102, "fetch repositories: unexpected response: request to");
        const std::string message = answer["errors"][0]["message"];
        EXPECT_NE(message.find("and body " + echo.quoted), std::string::npos)
            << echo.name << ": " << message;
    }
}

TEST(BitbucketClient, AnEchoedAppPasswordStaysOutOfTheError) {
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    bitbucket.answer(
        repositoriesTarget("ws"),
        std::string("rejected alice:") + password + " (Basic YWxpY2U6YXBwLXMzY3JldA==)", 500);
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    expectOneError(answer, 102, "fetch repositories: unexpected response: request to");
    const std::string message = answer["errors"][0]["message"];
    EXPECT_EQ(message.find("YWxpY2U6YXBwLXMzY3JldA=="), std::string::npos) << message;
}

class BitbucketBasePath : public ::testing::TestWithParam<const char*> {};

TEST_P(BitbucketBasePath, LeadsToTheSameRequests) {
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    bitbucket.answer(repositoriesTarget("ws"), page(""));
    bitbucket.answer(pullRequestsTarget("ws"), page(""));
    bitbucket.answer(accountTarget, R"({"username":"alice"})");
    const Json accountObject = account(bitbucket.url(GetParam()));
    EXPECT_TRUE(call(getRepositories, list(accountObject))["errors"].is_null());
    EXPECT_TRUE(call(getMergeRequests, list(accountObject))["errors"].is_null());
    EXPECT_TRUE(call(getAccount, {{"account", accountObject}})["errors"].is_null());
    const std::vector<std::string> expected{workspacesTarget(), repositoriesTarget("ws"),
                                            workspacesTarget(), pullRequestsTarget("ws"),
                                            accountTarget};
    EXPECT_EQ(bitbucket.targets(), expected);
}

INSTANTIATE_TEST_SUITE_P(Bitbucket, BitbucketBasePath, ::testing::Values("/2.0", "/2.0/"));

TEST(BitbucketClient, KeepsTheBaseQuerySortedBesideItsParameters) {
    BitbucketCloud bitbucket;
    const std::string workspaces = "/2.0/user/workspaces?access=a+b&fields=values.workspace.slug%"
                                   "2Cnext&pagelen=100&zone=eu";
    const std::string target = "/2.0/repositories/ws?access=a+b&fields=values.uuid%2Cvalues.full_"
                               "name%2Cvalues.links.html%2Cnext&pagelen=100&role=member&zone=eu";
    bitbucket.answer(workspaces, page(R"({"workspace":{"slug":"ws"}})"));
    bitbucket.answer(target, page(repositoryJson("{r}", "ws/r")));
    Json answer = call(getRepositories,
                       list(account(bitbucket.url("/2.0/?zone=eu&pagelen=10&access=a%20b"))));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    EXPECT_EQ(bitbucket.targets(), (std::vector<std::string>{workspaces, target}));
}

TEST(BitbucketClient, ABaseAddressWithoutSchemeSendsNothing) {
    BitbucketCloud bitbucket;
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
    BitbucketCloud bitbucket;
    bitbucket.answer(accountTarget, R"({"username":"team:member"})");
    oneWorkspace(bitbucket);
    bitbucket.answer(repositoriesTarget("ws"), page(""));
    // "p\u00e4ssw\u00f6rd\u2713" in UTF-8
    const std::string token = "p\xC3\xA4ssw\xC3\xB6rd\xE2\x9C\x93";
    const Json accountObject = account(bitbucket.url(), "team:member", token);
    EXPECT_TRUE(call(getAccount, {{"account", accountObject}})["errors"].is_null());
    EXPECT_TRUE(call(getRepositories, list(accountObject))["errors"].is_null());

    const auto requests = bitbucket.server.requests();
    ASSERT_EQ(requests.size(), 3u);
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
    BitbucketCloud bitbucket;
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

TEST(BitbucketClient, AFailingSecondPageGivesNoItems) {
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    bitbucket.answer(pullRequestsTarget("ws"),
                     page(pullRequestJson(1, "first", "{r}", "ws/r"),
                          bitbucket.url("/2.0/workspaces/ws/pullrequests/x?page=2")));
    bitbucket.answer("/2.0/workspaces/ws/pullrequests/x?page=2", "down for maintenance", 503);
    Json answer = call(getMergeRequests, list(account(bitbucket.url())));
    expectOneError(answer, 102, "fetch merge requests: unexpected response: request to");
    EXPECT_EQ(answer["errors"][0]["accountID"], "ACC");
    EXPECT_TRUE(answer["data"]["mergeRequests"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 3u);
}

TEST(BitbucketClient, APageOfTheWrongShapeGivesNoItems) {
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    bitbucket.answer(pullRequestsTarget("ws"),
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

std::string fill(std::string text, const BitbucketCloud& bitbucket, const LoopbackServer& other) {
    const auto replace = [&](const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from))
            text.replace(at, from.size(), to);
    };
    replace("{base}", bitbucket.server.baseURL());
    replace("{port}", std::to_string(bitbucket.server.port()));
    replace("{other}", other.baseURL());
    return text;
}

// Each workspace's listing follows only its own next pages, on the first
// page's origin; the second of two workspaces sends the bad address here.
TEST_P(BitbucketRefusedNext, EndsTheListingWithoutSendingThere) {
    BitbucketCloud bitbucket;
    LoopbackServer other;
    other.handle([](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"values":[]})", "application/json");
    });
    bitbucket.workspaces({"acme", "ws"}, 2);
    bitbucket.answer(repositoriesTarget("acme"), page(repositoryJson("{a1}", "acme/one")));
    bitbucket.answer(repositoriesTarget("ws"), page(repositoryJson("{r1}", "ws/one"),
                                                    fill(GetParam().next, bitbucket, other)));
    Json answer = call(getRepositories, list(account(bitbucket.url())));
    expectOneError(answer, 0, std::string("fetch repositories: ") + GetParam().message);
    EXPECT_EQ(answer["errors"][0]["accountID"], "ACC");
    EXPECT_TRUE(answer["data"]["repositories"].is_null());
    // The other workspace may or may not have been asked before the failure.
    for (const auto& target : bitbucket.targets())
        EXPECT_TRUE(target == workspacesTarget() || target == repositoriesTarget("acme") ||
                    target == repositoriesTarget("ws"))
            << target;
    EXPECT_TRUE(other.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bitbucket, BitbucketRefusedNext,
    ::testing::Values(
        RefusedNext{"otherHostName", "http://localhost:{port}/2.0/repositories/ws?page=2",
                    "next page: address outside the first page's scheme, host and port"},
        RefusedNext{"otherPort", "{other}/2.0/repositories/ws?page=2",
                    "next page: address outside the first page's scheme, host and port"},
        RefusedNext{"otherScheme", "https://127.0.0.1:{port}/2.0/repositories/ws?page=2",
                    "next page: address outside the first page's scheme, host and port"},
        RefusedNext{"relative", "/2.0/repositories/ws?page=2", "next page: invalid address"},
        RefusedNext{"unparsable", "http://127.0.0.1:{port}/2.0/x y", "next page: invalid address"},
        RefusedNext{"notHttp", "ftp://127.0.0.1:{port}/2.0/repositories/ws",
                    "next page: not an http or https address"},
        RefusedNext{"samePage",
                    "{base}/2.0/repositories/ws?fields=values.uuid%2Cvalues.full_name%"
                    "2Cvalues.links.html%2Cnext&pagelen=100&role=member",
                    "next page: address of a page already fetched"}),
    [](const auto& info) { return info.param.name; });

TEST(BitbucketClient, ACyclingNextEndsWithAnError) {
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    const std::string first = pullRequestsTarget("ws");
    bitbucket.answer(first, page(pullRequestJson(1, "a", "{r}", "ws/r"),
                                 bitbucket.url("/2.0/workspaces/ws/pullrequests/x?page=2")));
    bitbucket.answer(
        "/2.0/workspaces/ws/pullrequests/x?page=2",
        page(pullRequestJson(2, "b", "{r}", "ws/r"), bitbucket.server.baseURL() + first));
    Json answer = call(getMergeRequests, list(account(bitbucket.url())));
    expectOneError(answer, 0, "fetch merge requests: next page: address of a page already fetched");
    EXPECT_TRUE(answer["data"]["mergeRequests"].is_null());
    EXPECT_EQ(bitbucket.server.requests().size(), 3u);
}

TEST(BitbucketClient, AnEndlessListingStopsAtThePageLimit) {
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    // Every page of the workspace points to a new one.
    bitbucket.server.handle([&](const httplib::Request& request, httplib::Response& response) {
        if (request.target == workspacesTarget()) {
            response.set_content(page(R"({"workspace":{"slug":"ws"}})"), "application/json");
            return;
        }
        const std::size_t page = bitbucket.server.requests().size();
        response.set_content(
            R"({"values":[],"next":")" +
                bitbucket.url("/2.0/repositories/ws?page=" + std::to_string(page + 1)) + "\"}",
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
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    bitbucket.answer(pullRequestsTarget("ws"),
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
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    bitbucket.answer(pullRequestsTarget("ws"), R"({"values":[{"title":"bare"},null]})");
    Json answer = call(getMergeRequests, list(account(bitbucket.url())));
    EXPECT_TRUE(answer["errors"].is_null()) << answer.dump();
    ASSERT_EQ(answer["data"]["mergeRequests"].size(), 2u);
    EXPECT_EQ(answer["data"]["mergeRequests"][0]["id"], "QUNDLS0w"); // "ACC--0"
    EXPECT_EQ(answer["data"]["mergeRequests"][0]["name"], "bare");
    EXPECT_EQ(answer["data"]["mergeRequests"][0]["repositoryName"], "");
}

TEST(BitbucketClient, AnEmptyListingAnswersNull) {
    BitbucketCloud bitbucket;
    oneWorkspace(bitbucket);
    for (const char* body : {R"({"values":[]})", R"({"values":null,"next":""})", "{}"}) {
        bitbucket.answer(repositoriesTarget("ws"), body);
        bitbucket.answer(pullRequestsTarget("ws"), body);
        EXPECT_EQ(call(getRepositories, list(account(bitbucket.url()))),
                  Json::parse(R"({"errors":null,"data":{"repositories":null}})"))
            << body;
        EXPECT_EQ(call(getMergeRequests, list(account(bitbucket.url()))),
                  Json::parse(R"({"errors":null,"data":{"mergeRequests":null}})"))
            << body;
    }
    EXPECT_EQ(bitbucket.server.requests().size(), 12u);
}

} // namespace
