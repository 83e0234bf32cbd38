// A server that ignores the page size and never stops reporting a next page,
// through the C interface: the account fails at the listing cap, the other
// accounts' items arrive, and the peak resident memory is printed.
#include "LibraryCall.hpp"
#include "LoopbackServer.hpp"
#include "mirevale/libmirevale.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// "VmHWM" (peak) or "VmRSS" (now) of this process, in MiB.
double residentMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
    return 0;
}

std::string call(const std::string& request) {
    return mirevale::testing::callLibrary(getRepositories, request);
}

std::string account(const std::string& id, const std::string& url) {
    return R"({"id":")" + id + R"(","provider":"github","username":"u","url":")" + url +
           R"(","token":"s3cret"})";
}

// 100 repositories of 170 KB each: a 17 MiB page that says another follows.
std::string endlessPage(int number) {
    const std::string name(170'000, 'x');
    std::string page = R"({"data":{"viewer":{"repositories":{"nodes":[)";
    for (int i = 0; i < 100; ++i) {
        page += std::string(i ? "," : "") + R"({"id":"R)" + std::to_string(number) + "-" +
                std::to_string(i) + R"(","nameWithOwner":"o/)" + name +
                R"(","url":"https://g/o/r"})";
    }
    return page + R"(],"pageInfo":{"endCursor":"c)" + std::to_string(number) +
           R"(","hasNextPage":true},"totalCount":100000000}}}})";
}

const std::string quietPage =
    R"({"data":{"viewer":{"repositories":{"nodes":[)"
    R"({"id":"Ra","nameWithOwner":"o/a","url":"https://g/o/a"},)"
    R"({"id":"Rb","nameWithOwner":"o/b","url":"https://g/o/b"}],)"
    R"("pageInfo":{"endCursor":null,"hasNextPage":false},"totalCount":2}}}})";

} // namespace

TEST(ListingCap, AnEndlessListingFailsItsAccountAndTheOthersArrive) {
    mirevale::testing::LoopbackServer server;
    std::atomic<int> endlessPages{0};
    server.handle([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/endless/graphql")
            response.set_content(endlessPage(++endlessPages), "application/json");
        else
            response.set_content(quietPage, "application/json");
    });
    const double before = residentMiB("VmRSS");

    const std::string answer =
        call(R"({"accounts":[)" + account("ENDLESS", server.baseURL() + "/endless") + "," +
             account("QUIET", server.baseURL() + "/quiet") + "]}");

    std::printf("endless listing: %d pages of 17 MiB asked for; resident memory %.0f MiB before "
                "the call, %.0f MiB at its peak, %.0f MiB after\n",
                endlessPages.load(), before, residentMiB("VmHWM"), residentMiB("VmRSS"));
    EXPECT_NE(answer.find(R"({"message":"fetch repositories: listing stopped after 32 MiB of )"
                          R"(items","code":0,"accountID":"ENDLESS"})"),
              std::string::npos)
        << answer.substr(0, 400);
    EXPECT_NE(answer.find(R"("accountID":"QUIET","name":"o/a")"), std::string::npos);
    EXPECT_NE(answer.find(R"("accountID":"QUIET","name":"o/b")"), std::string::npos);
    EXPECT_EQ(answer.find("xxxx"), std::string::npos) << "the endless account's items arrived";
    // Stopped by the cap, long before the page cap.
    EXPECT_LE(endlessPages.load(), 3);
}
