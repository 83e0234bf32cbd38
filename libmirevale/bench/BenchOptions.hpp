#pragma once

#include "ProviderModel.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirevale::bench {

struct BenchOptions {
    int latencyMs = 20;
    int pageSize = 100;
    int serverThreads = 4;
    // Freed memory the C library keeps at the top of each heap, in MiB, as
    // the application sets it; 0 leaves the C library's default.
    int heapSlackMiB = 16;
    // Hands the heaps' free memory back after each call, as the application does after a load.
    bool trimAfterCall = false;
    // Bitbucket's pages hold --page-size items whatever the library asks.
    bool ignorePageLength = false;
    // The library's process's soft limit of open files; 0 raises it to the hard limit.
    int openFiles = 0;
    std::vector<std::pair<int, int>> scenarios{
        {1, 1}, {10, 5}, {50, 10}, {200, 3}}; // accounts, pages
    // The workspaces each Bitbucket user is in; every scenario runs with each count.
    std::vector<int> workspaces{1};
    std::vector<Operation> operations{Operation::Repositories, Operation::MergeRequests};
    std::vector<Provider> providers{Provider::GitHub, Provider::GitLab, Provider::Bitbucket};
    // Runs the plain client of one libcurl handle per account before each
    // scenario, as the reference the library's times and connections are set beside.
    bool plain = true;
    bool help = false;

    // The options, or the reason they cannot be read.
    static std::pair<std::optional<BenchOptions>, std::string> parse(int argc, char** argv);
    static std::string usage(const char* program);
};

} // namespace mirevale::bench
