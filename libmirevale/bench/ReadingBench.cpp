#include "ReadingBench.hpp"

#include "ProviderModel.hpp"
#include "bridge/ListWriter.hpp"
#include "bridge/Response.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/github/Client.hpp"
#include "git/gitlab/Client.hpp"
#include "mirevale/HeapSlack.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

namespace mirevale::bench {
namespace {

constexpr int Rounds = 5;
constexpr int PagesPerRound = 200;
// Pages written into one list, as an account's pages are.
constexpr int PagesPerList = 10;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct ReadingFigures {
    std::size_t itemsPerPage = 0;
    std::size_t pageBytes = 0;
    double readMsPer1k = std::numeric_limits<double>::max();
    double writeMsPer1k = std::numeric_limits<double>::max();
    bool failed = false;
};

// A page from the middle of a listing, as the provider server sends it.
std::string pageBody(const ProviderModel& model, Provider provider, Operation operation) {
    const bool repositories = operation == Operation::Repositories;
    const char* origin = "http://127.0.0.1:1";
    switch (provider) {
    case Provider::GitHub:
        return model
            .answer("POST", "/github/a0/graphql", origin, true,
                    repositories ? R"({"query":"repositories(","variables":{"afterCursor":"c1"}})"
                                 : R"({"query":"pullRequests(","variables":{"afterCursor":"c1"}})")
            .body;
    case Provider::GitLab:
        return model
            .answer("POST", "/gitlab/a0/graphql", origin, true,
                    repositories ? R"({"query":"projects(","variables":{"afterCursor":"c1"}})"
                                 : R"({"query":"authoredMergeRequests"})")
            .body;
    case Provider::Bitbucket:
        return model
            .answer("GET",
                    repositories
                        ? "/bitbucket/a0/2.0/repositories/w0?page=1&pagelen=100"
                        : "/bitbucket/a0/2.0/workspaces/w0/pullrequests/%7Bu%7D?page=1&pagelen=50",
                    origin, true, {})
            .body;
    }
    return {};
}

template <class Item, class Read>
ReadingFigures measure(std::string_view body, Read read,
                       typename bridge::ListWriter<Item>::WriteItem writeItem) {
    const domain::Account account{.ID = "5E1F0000-0000-4000-8000-000000000000",
                                  .Provider = "bench",
                                  .Username = "user0",
                                  .URL = "http://127.0.0.1:1/",
                                  .Token = "bench-token-0"};
    ReadingFigures figures{.pageBytes = body.size()};
    // Round 0 only warms the caches and the heap up.
    for (int round = 0; round <= Rounds; ++round) {
        double readMs = 0;
        double writeMs = 0;
        std::size_t items = 0;
        std::unique_ptr<bridge::ListWriter<Item>> writer;
        bool firstPage = true;
        for (int page = 0; page < PagesPerRound; ++page) {
            if (page % PagesPerList == 0) {
                writer = std::make_unique<bridge::ListWriter<Item>>(writeItem);
                firstPage = true;
            }
            const double start = threadCpuMs();
            auto pageRead = read(body, account);
            const double read = threadCpuMs();
            if (!pageRead) {
                figures.failed = true;
                return figures;
            }
            items += pageRead->items.size();
            figures.itemsPerPage = pageRead->items.size();
            // The first page's hint covers a whole listing of the model's pages.
            pageRead->sizeHint = pageRead->items.size() * PagesPerList;
            static_cast<void>(std::move(*pageRead).handTo(*writer, firstPage));
            if ((page + 1) % PagesPerList == 0)
                (void)writer->finish();
            writeMs += threadCpuMs() - read;
            readMs += read - start;
        }
        if (items == 0)
            return figures;
        if (round == 0)
            continue;
        figures.readMsPer1k = std::min(figures.readMsPer1k, readMs * 1000.0 / items);
        figures.writeMsPer1k = std::min(figures.writeMsPer1k, writeMs * 1000.0 / items);
    }
    return figures;
}

ReadingFigures measure(std::string_view body, Provider provider, Operation operation) {
    const bool repositories = operation == Operation::Repositories;
    switch (provider) {
    case Provider::GitHub:
        return repositories ? measure<domain::Repository>(body, git::github::readRepositoriesPage,
                                                          bridge::writeRepository)
                            : measure<domain::MergeRequest>(body, git::github::readPullRequestsPage,
                                                            bridge::writeMergeRequest);
    case Provider::GitLab:
        return repositories
                   ? measure<domain::Repository>(body, git::gitlab::readProjectsPage,
                                                 bridge::writeRepository)
                   : measure<domain::MergeRequest>(body, git::gitlab::readMergeRequestsPage,
                                                   bridge::writeMergeRequest);
    case Provider::Bitbucket:
        return repositories
                   ? measure<domain::Repository>(body, git::bitbucket::readRepositoriesPage,
                                                 bridge::writeRepository)
                   : measure<domain::MergeRequest>(body, git::bitbucket::readPullRequestsPage,
                                                   bridge::writeMergeRequest);
    }
    return {};
}

} // namespace

void printReadingTable(const BenchOptions& options) {
    // Memory as the library's process in the scenarios has it.
    if (options.heapSlackMiB > 0)
        process::keepHeapSlack(std::size_t(std::min(options.heapSlackMiB, 1024)) << 20);
    const ProviderModel model(3, options.pageSize);
    std::printf("\nreading a page and building its items, then writing them as an answer does; "
                "one thread, no network, best of %d rounds of %d pages\n\n",
                Rounds, PagesPerRound);
    std::printf("%-10s %-14s %6s %10s | %10s %10s\n", "provider", "operation", "items", "bytes",
                "read+build", "write+free");
    std::printf("%-10s %-14s %6s %10s | %10s %10s\n", "", "", "/page", "/item", "ms/1k", "ms/1k");
    for (const auto provider : options.providers) {
        for (const auto operation : options.operations) {
            const auto figures = measure(pageBody(model, provider, operation), provider, operation);
            const char* name =
                operation == Operation::Repositories ? "repositories" : "merge-requests";
            if (figures.failed || figures.itemsPerPage == 0) {
                std::printf("%-10s %-14s the page could not be read\n",
                            std::string(providerKey(provider)).c_str(), name);
                continue;
            }
            std::printf("%-10s %-14s %6zu %10zu | %10.3f %10.3f\n",
                        std::string(providerKey(provider)).c_str(), name, figures.itemsPerPage,
                        figures.pageBytes / figures.itemsPerPage, figures.readMsPer1k,
                        figures.writeMsPer1k);
        }
    }
}

} // namespace mirevale::bench
