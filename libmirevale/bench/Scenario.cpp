#include "Scenario.hpp"

#include "PlainClient.hpp"
#include "ProviderServer.hpp"
#include "mirevale/HeapSlack.hpp"
#include "mirevale/libmirevale.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <fstream>
#include <new>
#include <optional>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mirevale::bench {
namespace {

double milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// The CPU clocks of the threads of this process that have a name; the
// library names the threads that drive its HTTP transfers.
std::vector<clockid_t> threadClocks(std::string_view name) {
    std::vector<clockid_t> clocks;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return clocks;
    while (const dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string threadName;
        if (!std::getline(comm, threadName) || threadName != name)
            continue;
        // The kernel's encoding of a thread's CPU clock, as the C library makes it.
        const auto tid = static_cast<clockid_t>(std::atoi(entry->d_name));
        clocks.push_back(static_cast<clockid_t>((~tid << 3) | 6));
    }
    closedir(tasks);
    return clocks;
}

double clocksMilliseconds(const std::vector<clockid_t>& clocks) {
    double total = 0;
    for (const clockid_t clock : clocks) {
        timespec time{};
        if (clock_gettime(clock, &time) == 0)
            total +=
                static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
    }
    return total;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Hundreds of accounts mean hundreds of sockets on each side.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The library's process as the application runs it, within a given limit.
void limitDescriptors(int openFiles) {
    rlimit limit{};
    if (openFiles > 0 && getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(openFiles), limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// -1 when not even the folder can be opened: no file is left.
int openDescriptors() {
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(descriptors))
        count += entry->d_name[0] != '.';
    closedir(descriptors);
    // Not the one that reads the folder.
    return count - 1;
}

void note(ScenarioFigures& figures, const std::string& text) {
    if (figures.problem[0] == '\0')
        std::snprintf(figures.problem, sizeof figures.problem, "%s", text.c_str());
}

std::string listRequest(const ScenarioSettings& settings, int port) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    std::string request = "{\"accounts\":[";
    for (int i = 0; i < settings.accounts; ++i) {
        const Provider provider = settings.providers[i % settings.providers.size()];
        if (i > 0)
            request += ",";
        char id[40];
        std::snprintf(id, sizeof id, "5E1F0000-0000-4000-8000-%012d", i);
        request += "{\"id\":\"" + std::string(id) + "\",\"provider\":\"" +
                   std::string(providerKey(provider)) + "\",\"username\":\"user" +
                   std::to_string(i) + "\",\"url\":\"" +
                   ProviderModel::baseURL(origin, provider, i) + "\",\"token\":\"bench-token-" +
                   std::to_string(i) + "\"";
        // As the account check leaves a Bitbucket account.
        if (provider == Provider::Bitbucket)
            request += ",\"userUUID\":\"{b0c4e7e1-0000-4000-8000-000000000001}\"";
        request += "}";
    }
    request += "]}";
    return request;
}

// Counts items without building a document, which would swell the peak
// memory that the table reports: every item has exactly one "accountID", and
// the error objects all come before "data".
void readAnswer(const char* answer, CallFigures& call, ScenarioFigures& figures) {
    if (!answer) {
        note(figures, "the library gave no answer");
        return;
    }
    const std::string_view text(answer);
    constexpr std::string_view clean = "{\"errors\":null,";
    if (text.substr(0, clean.size()) != clean) {
        const auto at = text.find("\"message\":");
        note(figures, "answer with errors: " +
                          std::string(text.substr(at == std::string_view::npos ? 0 : at, 200)));
    }
    constexpr std::string_view key = "\"accountID\":";
    const auto data = text.find("\"data\":");
    // Each error object names its account.
    for (auto at = text.find(key); at != std::string_view::npos && at < data;
         at = text.find(key, at + 1))
        ++call.failed;
    for (auto at = text.find(key, data == std::string_view::npos ? text.size() : data);
         at != std::string_view::npos; at = text.find(key, at + 1))
        ++call.items;
    call.complete = text.substr(0, clean.size()) == clean && call.items == figures.expectedItems;
    if (call.items != figures.expectedItems)
        note(figures, std::to_string(call.items) + " items where " +
                          std::to_string(figures.expectedItems) + " were expected");
}

[[noreturn]] void serveInChild(const ScenarioSettings& settings, ServerCounters& counters,
                               int portWriter) {
    // The server must not outlive the scenario.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Names for profilers: the library's threads inherit the scenario's name.
    prctl(PR_SET_NAME, "bench-server");
    try {
        ProviderServer server(ProviderModel(settings.pages, settings.pageSize, settings.workspaces,
                                            settings.ignorePageLength),
                              settings.latency, counters);
        const int port = server.listen();
        if (write(portWriter, &port, sizeof port) != sizeof port)
            _exit(1);
        close(portWriter);
        server.serve(settings.serverThreads);
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "provider server: %s\n", problem.what());
    }
    _exit(1);
}

} // namespace

ScenarioFigures runScenario(const ScenarioSettings& settings) {
    ScenarioFigures figures;
    // The library's process is set up for memory as the application sets itself up.
    if (settings.heapSlackMiB > 0)
        process::keepHeapSlack(std::size_t(std::min(settings.heapSlackMiB, 1024)) << 20);
    prctl(PR_SET_NAME, "bench-library");
    raiseDescriptorLimit();

    const ProviderModel model(settings.pages, settings.pageSize, settings.workspaces,
                              settings.ignorePageLength);
    const auto used = std::min<std::size_t>(settings.providers.size(), settings.accounts);
    for (int i = 0; i < settings.accounts; ++i)
        figures.expectedItems += model.expectedItems(
            settings.providers[i % settings.providers.size()], settings.operation);
    for (std::size_t i = 0; i < used; ++i)
        figures.longestChain = std::max(
            figures.longestChain, model.chainLength(settings.providers[i], settings.operation));
    figures.floorMs = figures.longestChain * static_cast<double>(settings.latency.count()) / 1e3;

    void* shared = mmap(nullptr, sizeof(ServerCounters), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        note(figures, "no shared memory for the counters");
        return figures;
    }
    auto* counters = new (shared) ServerCounters;

    int portPipe[2];
    if (pipe(portPipe) != 0) {
        note(figures, "no pipe for the server's port");
        return figures;
    }
    // Forked before the library exists, so no thread of it is lost in the child.
    const pid_t server = fork();
    if (server == 0) {
        close(portPipe[0]);
        serveInChild(settings, *counters, portPipe[1]);
    }
    close(portPipe[1]);
    // The server keeps the raised limit.
    limitDescriptors(settings.openFiles);
    int port = 0;
    const bool started = server > 0 && read(portPipe[0], &port, sizeof port) == sizeof port;
    close(portPipe[0]);
    if (!started) {
        note(figures, "the provider server did not start");
    } else {
        std::string request = listRequest(settings, port);
        std::optional<PlainClient> plain;
        if (settings.plain) {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            plain.emplace("http://127.0.0.1:" + std::to_string(port), settings.accounts,
                          settings.providers, settings.operation, settings.pages,
                          settings.workspaces);
        } else {
            // Sets the library up without traffic, so the first call measures only its own work.
            char empty[] = "{\"accounts\":[]}";
            std::free(getRepositories(empty));
        }
        const auto httpClocks = threadClocks("mirevale-http");

        for (CallFigures& call : figures.calls) {
            const auto acceptedBefore = counters->accepted.load();
            const auto requestsBefore = counters->requests.load();
            const long faultsBefore = minorFaults();
            const double cpuBefore = cpuMilliseconds();
            const double httpBefore = clocksMilliseconds(httpClocks);
            const auto start = std::chrono::steady_clock::now();
            char* answer = nullptr;
            if (plain)
                call.failed = plain->call();
            else
                answer = settings.operation == Operation::Repositories
                             ? getRepositories(request.data())
                             : getMergeRequests(request.data());
            const auto end = std::chrono::steady_clock::now();
            call.cpuMs = cpuMilliseconds() - cpuBefore;
            call.httpCpuMs = clocksMilliseconds(httpClocks) - httpBefore;
            call.pageFaults = minorFaults() - faultsBefore;
            call.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
            const std::chrono::nanoseconds lastAnswer(counters->lastAnswerNs.load());
            call.tailMs =
                std::chrono::duration<double, std::milli>(end.time_since_epoch() - lastAnswer)
                    .count();
            call.accepted = counters->accepted.load() - acceptedBefore;
            call.requests = counters->requests.load() - requestsBefore;
            if (plain) {
                call.complete = call.failed == 0;
                if (!call.complete)
                    note(figures, std::to_string(call.failed) + " accounts failed");
            } else {
                readAnswer(answer, call, figures);
                std::free(answer);
            }
            if (settings.trimAfterCall)
                process::trimHeap();
        }
    }
    figures.filesAfter = openDescriptors();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    figures.peakRssKiB = usage.ru_maxrss;

    if (server > 0) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    munmap(shared, sizeof(ServerCounters));
    return figures;
}

} // namespace mirevale::bench
