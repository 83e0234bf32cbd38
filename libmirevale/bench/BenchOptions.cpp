#include "BenchOptions.hpp"

#include <charconv>
#include <string_view>

namespace mirevale::bench {
namespace {

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(',', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<int> positive(std::string_view text, int atLeast) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < atLeast)
        return std::nullopt;
    return value;
}

} // namespace

std::string BenchOptions::usage(const char* program) {
    return std::string("usage: ") + program + R"( [options]

Calls getRepositories and getMergeRequests of the library for many accounts at
once against a provider server on 127.0.0.1 that answers after a fixed delay,
twice in a row per scenario, each scenario in a fresh process, and prints one
table of figures.

options:
  --latency-ms N        the server's delay before each answer (default 20)
  --page-size N         items per page (default 100; Bitbucket pull requests
                        at most the 50 the library asks for)
  --scenarios LIST      accounts x pages, e.g. 1x1,10x5,50x10,200x3 (the default)
  --operations LIST     repositories,merge-requests (default both)
  --providers LIST      providers given to the accounts in rotation
                        (default github,gitlab,bitbucket)
  --workspaces LIST     the workspaces each Bitbucket user is in, e.g. 1,10,50;
                        each scenario runs with each count (default 1); every
                        workspace has the scenario's pages of each listing
  --server-threads N    the server's event loops (default 4)
  --heap-slack-mib N    freed memory the C library keeps at the top of each
                        heap of the library's process, with the mmap
                        threshold raised (default 16, as the application
                        sets them; 0 for the C library's defaults)
  --open-files N        the library's process's limit of open files, e.g. the
                        common 1024 (default: raised to the hard limit)
  --trim-after-call     hand the heaps' free memory back to the system after
                        each call (malloc_trim), as the application does once
                        a load is over
  --ignore-pagelen      Bitbucket's pages hold --page-size items whatever the
                        library asks for, as a hostile server's may (with
                        --page-size 100000, pages of about 30 MB)
  --no-plain            skip the reference run: before each scenario, a plain
                        client with one libcurl handle per account lists the
                        same accounts, each account's requests one after the
                        other on its handle (a Bitbucket user's workspaces
                        too), up to 256 accounts at once, reading the answers
                        without building items
  --help                this text

columns: the workspaces of each Bitbucket user; wall time of the first and
second call; the floor, the longest chain of pages one after the other times
the delay (GitLab's merge requests are one request; a Bitbucket user's chain
is the workspace listing, then the workspaces a few at a time); for the second
call, the time from the server's last answer to the
call's return; wall over floor; connections the server accepted during each call;
the plain client's wall time of each call, the library's wall time over it,
the connections its second call opened and the accounts it failed there;
the most threads and open files the library's process had, and the files it
still held after the second call; accounts that failed in the second call; its CPU time (user and system) per
1000 items for each call, and for the second call the part of it spent outside
the library's HTTP threads (reading answers, building and writing items, the
workers); the page faults of the second call per 1000 items
(memory touched for the first time, which the kernel must map); its peak
resident memory.
)";
}

std::pair<std::optional<BenchOptions>, std::string> BenchOptions::parse(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--trim-after-call") {
            options.trimAfterCall = true;
            continue;
        }
        if (name == "--ignore-pagelen") {
            options.ignorePageLength = true;
            continue;
        }
        if (name == "--no-plain") {
            options.plain = false;
            continue;
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (i + 1 >= argc)
            return {std::nullopt, "unknown option or missing value: " + std::string(name)};
        const std::string_view value = argv[++i];
        if (name == "--latency-ms" || name == "--page-size" || name == "--server-threads" ||
            name == "--heap-slack-mib" || name == "--open-files") {
            const bool zeroAllowed = name == "--latency-ms" || name == "--heap-slack-mib";
            const auto number = positive(value, zeroAllowed ? 0 : 1);
            if (!number)
                return {std::nullopt, std::string(name) + " takes a positive whole number"};
            (name == "--latency-ms"       ? options.latencyMs
             : name == "--page-size"      ? options.pageSize
             : name == "--heap-slack-mib" ? options.heapSlackMiB
             : name == "--open-files"     ? options.openFiles
                                          : options.serverThreads) = *number;
        } else if (name == "--scenarios") {
            options.scenarios.clear();
            for (const auto part : split(value)) {
                const auto x = part.find('x');
                const auto accounts =
                    x == std::string_view::npos ? std::nullopt : positive(part.substr(0, x), 1);
                const auto pages =
                    x == std::string_view::npos ? std::nullopt : positive(part.substr(x + 1), 1);
                if (!accounts || !pages)
                    return {std::nullopt, "a scenario is written ACCOUNTSxPAGES, e.g. 50x10"};
                options.scenarios.emplace_back(*accounts, *pages);
            }
        } else if (name == "--workspaces") {
            options.workspaces.clear();
            for (const auto part : split(value)) {
                const auto count = positive(part, 1);
                if (!count)
                    return {std::nullopt, "--workspaces takes positive whole numbers"};
                options.workspaces.push_back(*count);
            }
        } else if (name == "--operations") {
            options.operations.clear();
            for (const auto part : split(value)) {
                if (part == "repositories")
                    options.operations.push_back(Operation::Repositories);
                else if (part == "merge-requests")
                    options.operations.push_back(Operation::MergeRequests);
                else
                    return {std::nullopt, "operations are repositories and merge-requests"};
            }
        } else if (name == "--providers") {
            options.providers.clear();
            for (const auto part : split(value)) {
                if (part == "github")
                    options.providers.push_back(Provider::GitHub);
                else if (part == "gitlab")
                    options.providers.push_back(Provider::GitLab);
                else if (part == "bitbucket")
                    options.providers.push_back(Provider::Bitbucket);
                else
                    return {std::nullopt, "providers are github, gitlab and bitbucket"};
            }
        } else {
            return {std::nullopt, "unknown option: " + std::string(name)};
        }
    }
    if (options.scenarios.empty() || options.operations.empty() || options.providers.empty() ||
        options.workspaces.empty())
        return {std::nullopt, "a list option was given empty"};
    return {options, {}};
}

} // namespace mirevale::bench
