#include "mirevale/libmirevale.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Call = char* (*)(char*);

// Calls the library the way a C caller does: the request in a buffer of its
// own that is wiped and freed right after the call.
std::string call(Call function, const std::string& request) {
    char* buffer = static_cast<char*>(std::malloc(request.size() + 1));
    std::memcpy(buffer, request.c_str(), request.size() + 1);
    char* answer = function(buffer);
    std::memset(buffer, 'x', request.size());
    std::free(buffer);
    EXPECT_NE(answer, nullptr);
    std::string text = answer ? answer : "";
    std::free(answer);
    return text;
}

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
