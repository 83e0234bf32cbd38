/*
 * Drives the GitLab client end to end through the library calls getAccount, getRepositories and
 * getMergeRequests, against a LoopbackServer that plays GitLab's GraphQL endpoint. Each test sets
 * the server's answer with answerWith or serveProjects, calls the library with a JSON request
 * naming one account, and parses the JSON text it returns. It then checks that answer and the
 * requests the server recorded: method, path, exact body and headers. Failures must come back as
 * one error carrying the account ID with no trace of the token, and a failed listing must give
 * null data, never partial items.
 */
#include "LibraryCall.hpp"
#include "LoopbackServer.hpp"
#include "domain/Base64.hpp"
#include "git/gitlab/Client.hpp"
#include "git/gitlab/Queries.hpp"
#include "mirevale/libmirevale.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Json = nlohmann::json;
using nlohmann::literals::operator""_json_pointer;
using mirevale::testing::LoopbackServer;
namespace gitlab = mirevale::git::gitlab;

// Sent as the bearer token on every request and searched for in failure output, where it must
// never appear.
constexpr const char* Token = "glpat-s3cret-token";

using Call = mirevale::testing::LibraryFunction;

constexpr auto call = mirevale::testing::callLibrary;

// The account every test sends: the username "before" shows whether the account check replaced it,
// and the ID A1 is what errors and item IDs carry.
Json gitlabAccount(const std::string& url) {
    return {{"id", "A1"},
            {"provider", "gitlab"},
            {"username", "before"},
            {"url", url},
            {"token", Token}};
}

// getAccount takes a single account under "account", while the two listing calls take an array
// under "accounts".
std::string accountRequest(const std::string& url) {
    return Json{{"account", gitlabAccount(url)}}.dump();
}

std::string listRequest(const std::string& url) {
    return Json{{"accounts", Json::array({gitlabAccount(url)})}}.dump();
}

// The body the library must send: the document with its line feeds escaped
// (the documents hold no other character that needs escaping).
std::string expectedBody(std::string_view query, std::string_view variables) {
    // For the account document, 44 bytes holding six line feeds escape to 50, and the 27 bytes of
    // framing around them make the body 77 bytes.
    std::string escaped;
    for (const char c : query)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return R"({"query":")" + escaped + R"(","variables":)" + std::string(variables) + "}";
}

void answerWith(LoopbackServer& server, std::string body) {
    // Every request the server receives gets this same body, moved into the handler once.
    server.handle([body = std::move(body)](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "application/json");
    });
}

std::string header(const LoopbackServer::Recorded& request, const std::string& name) {
    const auto found = request.headers.find(name);
    // An absent header gives an empty string, so a missing header shows up as a mismatch rather
    // than a dereference of end().
    return found == request.headers.end() ? std::string() : found->second;
}

// Document lengths and body lengths are pinned together: 77 is 44 bytes plus six escaped line
// feeds plus 27 bytes of framing around {}, and 469 is 411 plus 29 escaped line feeds plus 29
// bytes of framing around null.
TEST(GitLabClient, DocumentsHaveTheirExactLengths) {
    EXPECT_EQ(gitlab::AccountQuery.size(), 44u);
    EXPECT_EQ(gitlab::ProjectsQuery.size(), 247u);
    EXPECT_EQ(gitlab::MergeRequestsQuery.size(), 411u);
    EXPECT_EQ(expectedBody(gitlab::AccountQuery, "{}").size(), 77u);
    EXPECT_EQ(expectedBody(gitlab::MergeRequestsQuery, "null").size(), 469u);
}

TEST(GitLabClient, AccountCheckReportsTheCurrentUsersName) {
    LoopbackServer server;
    answerWith(server, R"({"data":{"currentUser":{"username":"jane.doe"}}})");
    const std::string url = server.baseURL() + "/api";

    const Json answer = Json::parse(call(getAccount, accountRequest(url)));

    // Success changes only the username, so the expected account is the sent one with jane.doe put
    // in, and errors must be an explicit null.
    Json confirmed = gitlabAccount(url);
    confirmed["username"] = "jane.doe";
    EXPECT_EQ(answer, (Json{{"errors", nullptr}, {"data", {{"account", confirmed}}}}));

    // The base URL ends in /api, so the endpoint is /api/graphql; exactly one POST carries the
    // account document with empty variables and the three headers.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/graphql");
    EXPECT_EQ(requests[0].body, expectedBody(gitlab::AccountQuery, "{}"));
    EXPECT_EQ(requests[0].body.size(), 77u);
    EXPECT_EQ(header(requests[0], "content-type"), "application/json");
    EXPECT_EQ(header(requests[0], "accept"), "application/json; charset=utf-8");
    EXPECT_EQ(header(requests[0], "authorization"), std::string("Bearer ") + Token);
}

TEST(GitLabClient, AnswerKeysAreMatchedWithoutRegardToLetterCase) {
    LoopbackServer server;
    // The keys DATA, CurrentUser and userName still match, the unknown key extra is ignored, and
    // the base URL has no path here.
    answerWith(server, R"({"DATA":{"CurrentUser":{"userName":"jane"}},"extra":1})");
    const Json answer = Json::parse(call(getAccount, accountRequest(server.baseURL())));
    EXPECT_EQ(answer.value("/data/account/username"_json_pointer, ""), "jane") << answer.dump();
}

// Failures of any of the three operations, each answered by the server with
// the same body.
enum class Operation { Account, Repositories, MergeRequests };

// One failure row: the operation, the body the server answers with, and the code expected, 101 for
// a missing or null user and 0 for GraphQL errors and JSON of the wrong kind.
struct FailureCase {
    const char* name;
    Operation operation;
    const char* body;
    const char* cause; // the provider client's error text
    int code;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& row) {
    return out << row.name;
}

class GitLabFailure : public ::testing::TestWithParam<FailureCase> {};

// Whatever the operation, the answer is exactly one error whose message is the operation's context
// followed by the cause, with the code and the account ID; the listings add data holding a null
// field, the account check has no data key, and only one request may be made.
TEST_P(GitLabFailure, GivesOneErrorAndNoItems) {
    const FailureCase& row = GetParam();
    LoopbackServer server;
    answerWith(server, row.body);
    const std::string url = server.baseURL() + "/api";

    std::string text;
    std::string context;
    switch (row.operation) {
    case Operation::Account:
        text = call(getAccount, accountRequest(url));
        context = "fetch \"gitlab\" account: ";
        break;
    case Operation::Repositories:
        text = call(getRepositories, listRequest(url));
        context = "fetch repositories: ";
        break;
    case Operation::MergeRequests:
        text = call(getMergeRequests, listRequest(url));
        context = "fetch merge requests: ";
        break;
    }
    // The token is looked for in the raw text, so it must be absent from every part of the answer,
    // not only from the parsed message.
    EXPECT_EQ(text.find(Token), std::string::npos) << text;
    const Json answer = Json::parse(text);
    Json expected = {{"errors", Json::array({{{"message", context + row.cause},
                                              {"code", row.code},
                                              {"accountID", "A1"}}})}};
    if (row.operation == Operation::Repositories)
        expected["data"] = {{"repositories", nullptr}};
    if (row.operation == Operation::MergeRequests)
        expected["data"] = {{"mergeRequests", nullptr}};
    EXPECT_EQ(answer, expected) << text;
    EXPECT_EQ(server.requests().size(), 1u);
}

// A null currentUser and a data object without currentUser both read as unauthorized; an errors
// array takes precedence even when a user is present, and only its first message is reported.
constexpr const char* NullUser = R"({"data":{"currentUser":null}})";
constexpr const char* MissingUser = R"({"data":{"projects":{"nodes":[]}}})";
constexpr const char* ErrorsBesideNullUser =
    R"({"errors":[{"message":"first failure","path":["currentUser"]},)"
    R"({"message":"second failure"}],"data":{"currentUser":null}})";
constexpr const char* ErrorsBesideUser =
    R"({"errors":[{"message":"first failure"}],"data":{"currentUser":{"id":"gid://gitlab/User/7",)"
    R"("username":"jane"}}})";

INSTANTIATE_TEST_SUITE_P(
    Answers, GitLabFailure,
    ::testing::Values(
        FailureCase{"AccountNullUser", Operation::Account, NullUser, "unauthorized", 101},
        FailureCase{"AccountMissingUser", Operation::Account, MissingUser, "unauthorized", 101},
        FailureCase{"AccountNullData", Operation::Account, R"({"data":null})", "unauthorized", 101},
        FailureCase{"RepositoriesNullUser", Operation::Repositories, NullUser, "unauthorized", 101},
        FailureCase{"RepositoriesMissingUser", Operation::Repositories, MissingUser, "unauthorized",
                    101},
        FailureCase{"MergeRequestsNullUser", Operation::MergeRequests, NullUser, "unauthorized",
                    101},
        FailureCase{"MergeRequestsMissingUser", Operation::MergeRequests, MissingUser,
                    "unauthorized", 101},
        FailureCase{"AccountErrorsBesideNullUser", Operation::Account, ErrorsBesideNullUser,
                    "first failure", 0},
        FailureCase{"RepositoriesErrorsBesideNullUser", Operation::Repositories,
                    ErrorsBesideNullUser, "first failure", 0},
        FailureCase{"MergeRequestsErrorsBesideNullUser", Operation::MergeRequests,
                    ErrorsBesideNullUser, "first failure", 0},
        FailureCase{"AccountErrorsBesideUser", Operation::Account, ErrorsBesideUser,
                    "first failure", 0},
        FailureCase{"MergeRequestsErrorsBesideUser", Operation::MergeRequests, ErrorsBesideUser,
                    "first failure", 0},
        FailureCase{"ProjectNodesOfTheWrongKind", Operation::Repositories,
                    R"({"data":{"currentUser":{"id":"1"},"projects":{"nodes":"many"}}})",
                    R"(json: cannot read string into field "nodes" of type array)", 0},
        FailureCase{"MergeRequestTitleOfTheWrongKind", Operation::MergeRequests,
                    R"({"data":{"currentUser":{"id":"1","authoredMergeRequests":)"
                    R"({"nodes":[{"id":"m","title":5}]}}}})",
                    R"(json: cannot read number into field "title" of type string)", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a GitLab merge request node whose title, URL and project name are derived from the
// number, with the given author's user ID.
Json mergeRequestNode(int number, int author) {
    const std::string n = std::to_string(number);
    return {{"id", "gid://gitlab/MergeRequest/" + n},
            {"title", "Title " + n},
            {"webUrl", "https://gitlab.example/group/project-" + n + "/-/merge_requests/" + n},
            {"project", {{"nameWithNamespace", "Group / Project " + n}}},
            {"author", {{"id", "gid://gitlab/User/" + std::to_string(author)}}}};
}

// The library item expected for the node of the same number: the ID is the base64 of the account
// ID, a hyphen and the node's id, and name, url and repositoryName come from title, webUrl and
// project.nameWithNamespace.
Json mergeRequestItem(int number, bool isOwner) {
    const std::string n = std::to_string(number);
    return {{"id", mirevale::domain::base64Encode("A1-gid://gitlab/MergeRequest/" + n)},
            {"accountID", "A1"},
            {"name", "Title " + n},
            {"url", "https://gitlab.example/group/project-" + n + "/-/merge_requests/" + n},
            {"repositoryName", "Group / Project " + n},
            {"isOwner", isOwner}};
}

TEST(GitLabClient, MergeRequestsMergeTheThreeListsAgainstTheAuthoredOnes) {
    // The user is 7. 1 and 2 are the user's own; 3 and 5 are another author's;
    // 4 names the user as author but GitLab did not list it as authored.
    const Json currentUser = {
        {"id", "gid://gitlab/User/7"},
        {"authoredMergeRequests", {{"nodes", {mergeRequestNode(1, 7), mergeRequestNode(2, 7)}}}},
        {"assignedMergeRequests",
         {{"nodes", {mergeRequestNode(1, 7), mergeRequestNode(3, 9), mergeRequestNode(4, 7)}}}},
        {"reviewRequestedMergeRequests",
         {{"nodes", {mergeRequestNode(3, 9), mergeRequestNode(1, 7), mergeRequestNode(5, 9)}}}}};
    LoopbackServer server;
    answerWith(server, Json{{"data", {{"currentUser", currentUser}}}}.dump());

    const Json answer = Json::parse(call(getMergeRequests, listRequest(server.baseURL())));

    // Authored nodes come first; from the assigned and review-requested lists a node is dropped
    // only when it was authored, so 1 is dropped twice while 3, present in both, is kept both
    // times. isOwner follows the author ID, which makes 4 owned though it is not among the
    // authored ones.
    const Json expected = {
        {"errors", nullptr},
        {"data",
         {{"mergeRequests",
           {mergeRequestItem(1, true), mergeRequestItem(2, true), mergeRequestItem(3, false),
            mergeRequestItem(4, true), mergeRequestItem(3, false), mergeRequestItem(5, false)}}}}};
    EXPECT_EQ(answer, expected) << answer.dump(2);
    // The third item's ID is also pinned as a literal, which checks the encoding without relying
    // on base64Encode.
    EXPECT_EQ(answer.value("/data/mergeRequests/2/id"_json_pointer, ""),
              "QTEtZ2lkOi8vZ2l0bGFiL01lcmdlUmVxdWVzdC8z");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // With no path in the base URL the endpoint is /graphql, and the merge request document is
    // sent with null variables.
    EXPECT_EQ(requests[0].path, "/graphql");
    EXPECT_EQ(requests[0].body, expectedBody(gitlab::MergeRequestsQuery, "null"));
    EXPECT_EQ(requests[0].body.size(), 469u);
    EXPECT_EQ(header(requests[0], "authorization"), std::string("Bearer ") + Token);
}

TEST(GitLabClient, MergeRequestsOfAUserWithNoneAreNull) {
    LoopbackServer server;
    // An empty authored list and a null assigned list give mergeRequests null, not an empty array.
    answerWith(server, R"({"data":{"currentUser":{"id":"gid://gitlab/User/7",)"
                       R"("authoredMergeRequests":{"nodes":[]},"assignedMergeRequests":null}}})");
    EXPECT_EQ(call(getMergeRequests, listRequest(server.baseURL())),
              R"({"errors":null,"data":{"mergeRequests":null}})");
}

// Plays GitLab's project listing: 230 projects, 100 a page, chained by cursor.
// The page after `lastGood` answers with `lateAnswer` instead, when one is set.
void serveProjects(LoopbackServer& server, std::string lateAnswer = {}) {
    server.handle([lateAnswer](const httplib::Request& request, httplib::Response& response) {
        const Json variables = Json::parse(request.body)["variables"];
        const Json cursor = variables["afterCursor"];
        // Pages are told apart by the afterCursor variable: null is page 0, cursor-1 is page 1,
        // and any other cursor is page 2, which holds 30 projects, so 100 + 100 + 30 make 230.
        const int page = cursor.is_null() ? 0 : cursor == "cursor-1" ? 1 : 2;
        if (page == 2 && !lateAnswer.empty()) {
            response.set_content(lateAnswer, "application/json");
            return;
        }
        const int first = page * 100;
        const int count = page == 2 ? 30 : 100;
        Json nodes = Json::array();
        for (int i = first; i < first + count; ++i)
            nodes.push_back(
                {{"id", "gid://gitlab/Project/" + std::to_string(i)},
                 {"nameWithNamespace", "Group / project-" + std::to_string(i)},
                 {"webUrl", "https://gitlab.example/group/project-" + std::to_string(i)}});
        // Each page names cursor-N, with N the page plus one, as its end cursor, and only pages 0
        // and 1 report a next page.
        const Json answer = {{"data",
                              {{"currentUser", {{"id", "gid://gitlab/User/7"}}},
                               {"projects",
                                {{"nodes", nodes},
                                 {"pageInfo",
                                  {{"endCursor", "cursor-" + std::to_string(page + 1)},
                                   {"hasNextPage", page < 2}}}}}}}};
        response.set_content(answer.dump(), "application/json");
    });
}

// The trailing slash in /api/ still gives /api/graphql; three requests chain the cursors null,
// cursor-1 and cursor-2, and all 230 items come back in order with IDs built from A1 and the
// project id.
TEST(GitLabClient, ProjectsComeInChainedPages) {
    LoopbackServer server;
    serveProjects(server);
    const std::string url = server.baseURL() + "/api/";

    const Json answer = Json::parse(call(getRepositories, listRequest(url)));

    ASSERT_TRUE(answer.at("errors").is_null()) << answer.dump();
    const Json items = answer.value("/data/repositories"_json_pointer, Json());
    ASSERT_EQ(items.size(), 230u);
    for (int i = 0; i < 230; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(items[i],
                  (Json{{"id", mirevale::domain::base64Encode("A1-gid://gitlab/Project/" + n)},
                        {"accountID", "A1"},
                        {"name", "Group / project-" + n},
                        {"url", "https://gitlab.example/group/project-" + n}}));
    }
    // A literal for item 0 checks the encoding independently of base64Encode.
    EXPECT_EQ(items[0].at("id"), "QTEtZ2lkOi8vZ2l0bGFiL1Byb2plY3QvMA==");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].body, expectedBody(gitlab::ProjectsQuery, R"({"afterCursor":null})"));
    EXPECT_EQ(requests[1].body,
              expectedBody(gitlab::ProjectsQuery, R"({"afterCursor":"cursor-1"})"));
    EXPECT_EQ(requests[2].body,
              expectedBody(gitlab::ProjectsQuery, R"({"afterCursor":"cursor-2"})"));
    for (const auto& request : requests)
        EXPECT_EQ(request.path, "/api/graphql");
}

// When the third page has a null user, the two good pages are discarded: the answer is the single
// unauthorized error with repositories null, after all three requests were made.
TEST(GitLabClient, ALaterProjectsPageWithoutAUserFailsTheWholeListing) {
    LoopbackServer server;
    serveProjects(server, NullUser);

    const std::string text = call(getRepositories, listRequest(server.baseURL() + "/api"));

    EXPECT_EQ(text, R"({"errors":[{"message":"fetch repositories: unauthorized","code":101,)"
                    R"("accountID":"A1"}],"data":{"repositories":null}})");
    EXPECT_EQ(server.requests().size(), 3u);
}

// The user ID argument is compared with the node's author id byte for byte, so a change of letter
// case or a trailing space makes IsOwner false.
TEST(GitLabClient, OwnershipComparesAuthorIdsExactly) {
    const mirevale::domain::Account account{.ID = "A", .Provider = "gitlab"};
    gitlab::MergeRequestPayload node;
    node.id = "B";
    node.author.id = "gid://gitlab/User/7";
    EXPECT_TRUE(
        gitlab::mapMergeRequest(account, gitlab::MergeRequestPayload(node), "gid://gitlab/User/7")
            .IsOwner);
    EXPECT_FALSE(
        gitlab::mapMergeRequest(account, gitlab::MergeRequestPayload(node), "gid://GitLab/User/7")
            .IsOwner);
    EXPECT_FALSE(
        gitlab::mapMergeRequest(account, gitlab::MergeRequestPayload(node), "gid://gitlab/User/7 ")
            .IsOwner);
    // The item ID depends on the account and node IDs only, so an empty user ID still gives the
    // same pinned literal.
    EXPECT_EQ(gitlab::mapMergeRequest(account, gitlab::MergeRequestPayload(node), "").ID, "QS1C");
}

} // namespace
