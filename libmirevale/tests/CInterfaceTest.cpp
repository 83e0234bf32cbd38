#include "LibraryCall.hpp"
#include "LoopbackServer.hpp"
#include "mirevale/libmirevale.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Call = mirevale::testing::LibraryFunction;
constexpr auto call = mirevale::testing::callLibrary;

std::string account(const std::string& id, const std::string& provider) {
    return R"({"id":")" + id + R"(","provider":")" + provider +
           R"(","username":"u","url":"https://example.invalid","token":"s3cret"})";
}

TEST(CInterface, EmptyListsAnswerExactly) {
    EXPECT_EQ(call(getRepositories, R"({"accounts":[]})"),
              R"({"errors":null,"data":{"repositories":null}})");
    EXPECT_EQ(call(getMergeRequests, R"({"accounts":null})"),
              R"({"errors":null,"data":{"mergeRequests":null}})");
    EXPECT_EQ(call(getRepositories, "{}"), R"({"errors":null,"data":{"repositories":null}})");
}

TEST(CInterface, UnreadableRequestsGiveTheErrorOnlyAnswer) {
    for (Call function : {getAccount, getRepositories, getMergeRequests}) {
        EXPECT_EQ(
            call(function, ""),
            R"({"errors":[{"message":"json: unexpected end of input","code":0,"accountID":""}]})");
        const std::string wrongType =
            call(function,
                 R"({"accounts":[{"id":1,"token":"s3cret"}],"account":{"id":1,"token":"s3cret"}})");
        EXPECT_EQ(wrongType.find("s3cret"), std::string::npos) << wrongType;
        EXPECT_EQ(wrongType.rfind(R"({"errors":[{"message":"json: cannot read number)", 0), 0u)
            << wrongType;
        EXPECT_EQ(wrongType.find("\"data\""), std::string::npos);
    }
}

TEST(CInterface, NullRequestReadsAsEmptyText) {
    char* answer = getRepositories(nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(
        answer,
        R"({"errors":[{"message":"json: unexpected end of input","code":0,"accountID":""}]})");
    std::free(answer);
}

TEST(CInterface, UnknownProviderInAccountCheck) {
    EXPECT_EQ(
        call(getAccount, R"({"account":)" + account("A1", "gitea") + "}"),
        R"({"errors":[{"message":"unknown account provider \"gitea\"","code":0,"accountID":""}]})");
}

TEST(CInterface, UnknownProvidersInListCallsFailPerAccount) {
    EXPECT_EQ(
        call(getRepositories, R"({"accounts":[)" + account("A1", "GitHub") + "]}"),
        R"({"errors":[{"message":"unknown account provider \"GitHub\"","code":0,"accountID":"A1"}],)"
        R"("data":{"repositories":null}})");
    const std::string both = call(getMergeRequests, R"({"accounts":[)" + account("A1", "x") + "," +
                                                        account("A2", "y\\n") + "]}");
    EXPECT_NE(both.find(R"("message":"unknown account provider \"x\"","code":0,"accountID":"A1")"),
              std::string::npos)
        << both;
    EXPECT_NE(
        both.find(R"("message":"unknown account provider \"y\\n\"","code":0,"accountID":"A2")"),
        std::string::npos)
        << both;
    EXPECT_NE(both.find(R"("data":{"mergeRequests":null})"), std::string::npos);
}

TEST(CInterface, EachAnswerIsAFreshBlock) {
    char request[] = R"({"accounts":[]})";
    char* first = getRepositories(request);
    char* second = getRepositories(request);
    ASSERT_NE(first, second);
    std::free(first);
    EXPECT_STREQ(second, R"({"errors":null,"data":{"repositories":null}})");
    std::free(second);
}

TEST(CInterface, OverlappingCallsEachGetACompleteAnswer) {
    constexpr int threads = 16;
    constexpr int callsEach = 20;
    std::vector<std::thread> callers;
    std::vector<int> wrong(threads, 0);
    for (int t = 0; t < threads; ++t) {
        callers.emplace_back([t, &wrong] {
            for (int i = 0; i < callsEach; ++i) {
                const std::string id = "T" + std::to_string(t) + "-" + std::to_string(i);
                const bool repositories = (t + i) % 2 == 0;
                const std::string answer = call(repositories ? getRepositories : getMergeRequests,
                                                R"({"accounts":[)" + account(id, "none") + "]}");
                const std::string expected =
                    R"({"errors":[{"message":"unknown account provider \"none\"","code":0,"accountID":")" +
                    id + R"("}],"data":{")" + (repositories ? "repositories" : "mergeRequests") +
                    R"(":null}})";
                wrong[t] += answer != expected;
            }
        });
    }
    for (auto& caller : callers)
        caller.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

} // namespace

namespace {

// A GitHub and a GitLab GraphQL endpoint on one loopback server: GitHub lists
// come in two pages of two, GitLab's in one answer.
void playGraphQLProviders(const httplib::Request& request, httplib::Response& response) {
    const std::string& body = request.body;
    const bool firstPage = body.find(R"("afterCursor":null)") != std::string::npos;
    const std::string pageInfo = firstPage ? R"("pageInfo":{"endCursor":"c1","hasNextPage":true})"
                                           : R"("pageInfo":{"endCursor":"c2","hasNextPage":false})";
    const std::string page = firstPage ? "1" : "2";
    std::string answer;
    if (request.path == "/github/graphql" && body.find("repositories(") != std::string::npos) {
        answer = R"({"data":{"viewer":{"repositories":{"nodes":[)"
                 R"({"id":"R)" +
                 page +
                 R"(a","nameWithOwner":"o/a","url":"https://g/o/a"},)"
                 R"({"id":"R)" +
                 page + R"(b","nameWithOwner":"o/b","url":"https://g/o/b"}],)" + pageInfo +
                 R"(,"totalCount":4}}}})";
    } else if (request.path == "/github/graphql") {
        answer =
            R"({"data":{"viewer":{"pullRequests":{"nodes":[)"
            R"({"id":"P)" +
            page +
            R"(a","title":"t","viewerDidAuthor":true,"url":"u","headRepository":{"nameWithOwner":"o/a"}},)"
            R"({"id":"P)" +
            page + R"(b","title":"t","viewerDidAuthor":false,"url":"u","headRepository":null}],)" +
            pageInfo + R"(,"totalCount":4}}}})";
    } else if (body.find("projects(") != std::string::npos) {
        answer = R"({"data":{"currentUser":{"id":"me"},"projects":{"nodes":[)"
                 R"({"id":"G1","nameWithNamespace":"g / a","webUrl":"https://l/g/a"}],)"
                 R"("pageInfo":{"endCursor":null,"hasNextPage":false}}}})";
    } else {
        answer =
            R"({"data":{"currentUser":{"id":"me","authoredMergeRequests":{"nodes":[)"
            R"({"id":"M1","title":"t","webUrl":"u","project":{"nameWithNamespace":"g / a"},"author":{"id":"me"}}]},)"
            R"("assignedMergeRequests":{"nodes":[]},"reviewRequestedMergeRequests":{"nodes":[]}}}})";
    }
    response.set_content(answer, "application/json");
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

TEST(CInterface, OverlappingListCallsShareTheTransport) {
    mirevale::testing::LoopbackServer server;
    server.handle(playGraphQLProviders);
    std::string accounts;
    for (int i = 0; i < 4; ++i) {
        const bool gitHub = i % 2 == 0;
        accounts += std::string(i ? "," : "") + R"({"id":"A)" + std::to_string(i) +
                    R"(","provider":")" + (gitHub ? "github" : "gitlab") +
                    R"(","username":"u","url":")" + server.baseURL() +
                    (gitHub ? "/github" : "/gitlab") + R"(","token":"s3cret"})";
    }
    const std::string request = R"({"accounts":[)" + accounts + "]}";
    // Two GitHub accounts of four items and two GitLab accounts of one, each call.
    std::atomic<int> complete{0};
    const auto caller = [&](Call function) {
        for (int i = 0; i < 5; ++i) {
            const std::string answer = call(function, request);
            complete += answer.rfind(R"({"errors":null,)", 0) == 0 &&
                        count(answer, R"("accountID":)") == 10;
        }
    };
    std::thread repositories(caller, getRepositories);
    std::thread mergeRequests(caller, getMergeRequests);
    repositories.join();
    mergeRequests.join();
    EXPECT_EQ(complete.load(), 10);
}
