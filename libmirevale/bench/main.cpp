// The fan-out benchmark: prints one table of figures; never a test.
#include "BenchOptions.hpp"
#include "ReadingBench.hpp"
#include "Scenario.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace mirevale::bench;

namespace {

int threadsOf(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

int openFilesOf(pid_t process) {
    DIR* descriptors = opendir(("/proc/" + std::to_string(process) + "/fd").c_str());
    if (!descriptors)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(descriptors))
        count += entry->d_name[0] != '.';
    closedir(descriptors);
    return count;
}

struct Peaks {
    int threads = 0;
    int openFiles = 0;
};

// Runs the scenario in a child process, so that each starts with a library
// that has no connection yet, and samples the child's threads and open files
// from outside meanwhile, which costs the child nothing.
bool runInChild(const ScenarioSettings& settings, ScenarioFigures& figures, Peaks& peaks) {
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(channel[0]);
        const ScenarioFigures measured = runScenario(settings);
        const bool sent = write(channel[1], &measured, sizeof measured) == sizeof measured;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    peaks = {};
    auto* bytes = reinterpret_cast<char*>(&figures);
    std::size_t got = 0;
    for (;;) {
        pollfd ready{.fd = channel[0], .events = POLLIN};
        const int polled = poll(&ready, 1, 1);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0) {
            peaks.threads = std::max(peaks.threads, threadsOf(child));
            peaks.openFiles = std::max(peaks.openFiles, openFilesOf(child));
            continue;
        }
        const ssize_t n = read(channel[0], bytes + got, sizeof figures - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == sizeof figures)
            break;
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == sizeof figures;
}

double perThousand(double cpuMs, long items) {
    return items > 0 ? cpuMs * 1000.0 / static_cast<double>(items) : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    const auto [parsed, problem] = BenchOptions::parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "%s\n%s", problem.c_str(), BenchOptions::usage(argv[0]).c_str());
        return 2;
    }
    const BenchOptions& options = *parsed;
    if (options.help) {
        std::printf("%s", BenchOptions::usage(argv[0]).c_str());
        return 0;
    }

    std::string providers;
    for (const auto provider : options.providers)
        providers += (providers.empty() ? "" : ",") + std::string(providerKey(provider));
    // Figures taken on a busy machine mean less; say how busy it was.
    std::string load = "?";
    if (std::ifstream loadAverage("/proc/loadavg"); loadAverage)
        loadAverage >> load;
    const std::string openFiles =
        options.openFiles > 0 ? std::to_string(options.openFiles) : std::string("the hard limit");
    std::printf("latency %d ms, page size %d, providers %s in rotation, %d server threads, "
                "heap slack %d MiB%s, open files up to %s; load average %s on %ld processors\n\n",
                options.latencyMs, options.pageSize, providers.c_str(), options.serverThreads,
                options.heapSlackMiB, options.trimAfterCall ? ", trimmed after each call" : "",
                openFiles.c_str(), load.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-8s %4s %-14s %7s %6s | %8s %8s %8s %6s | %6s %6s | %5s %5s | %8s %8s %5s %5s "
                "%6s %6s | %7s %6s %6s %5s %5s | %8s %8s %8s | %7s | %7s\n",
                "AxP", "ws", "operation", "items", "reqs", "wall1", "wall2", "floor", "tail2",
                "ratio1", "ratio2", "conn1", "conn2", "plain1", "plain2", "xpl1", "xpl2", "pconn2",
                "pfail2", "threads", "files", "left", "fail1", "fail2", "cpu1", "cpu2", "items2",
                "faults2", "RSS");
    std::printf("%-8s %4s %-14s %7s %6s | %8s %8s %8s %6s | %6s %6s | %5s %5s | %8s %8s %5s %5s "
                "%6s %6s | %7s %6s %6s %5s %5s | %8s %8s %8s | %7s | %7s\n",
                "", "", "", "", "", "ms", "ms", "ms", "ms", "", "", "", "", "ms", "ms", "", "", "",
                "", "peak", "peak", "", "", "", "ms/1k", "ms/1k", "ms/1k", "/1k", "MiB");

    std::vector<std::string> notes;
    for (const int workspaces : options.workspaces) {
        for (const auto& [accounts, pages] : options.scenarios) {
            for (const auto operation : options.operations) {
                const ScenarioSettings settings{
                    .accounts = accounts,
                    .pages = pages,
                    .pageSize = options.pageSize,
                    .workspaces = workspaces,
                    .ignorePageLength = options.ignorePageLength,
                    .latency = std::chrono::milliseconds(options.latencyMs),
                    .operation = operation,
                    .providers = options.providers,
                    .serverThreads = options.serverThreads,
                    .heapSlackMiB = options.heapSlackMiB,
                    .trimAfterCall = options.trimAfterCall,
                    .openFiles = options.openFiles,
                };
                // The reference first, in the same sitting: the plain client
                // against a server of its own.
                ScenarioSettings plainSettings = settings;
                plainSettings.plain = true;
                ScenarioFigures plain;
                Peaks plainPeaks;
                const bool plainRan = options.plain && runInChild(plainSettings, plain, plainPeaks);
                const std::string label = std::to_string(accounts) + "x" + std::to_string(pages);
                const std::string noteLabel = label + " w" + std::to_string(workspaces);
                const char* name =
                    operation == Operation::Repositories ? "repositories" : "merge-requests";
                ScenarioFigures figures;
                Peaks peaks;
                if (!runInChild(settings, figures, peaks)) {
                    std::printf("%-8s %4d %-14s the scenario's process failed\n", label.c_str(),
                                workspaces, name);
                    continue;
                }
                const auto& first = figures.calls[0];
                const auto& second = figures.calls[1];
                const auto ratio = [&](double wall) {
                    return figures.floorMs > 0 ? wall / figures.floorMs : 0.0;
                };
                // Beside the plain client: its wall times, the library's over them, the
                // connections its second call opened and the accounts it failed.
                std::string beside = "       -        -     -     -      -      -";
                if (plainRan) {
                    const auto over = [](double wall, double plainWall) {
                        return plainWall > 0 ? wall / plainWall : 0.0;
                    };
                    char text[96];
                    std::snprintf(text, sizeof text, "%8.1f %8.1f %5.2f %5.2f %6llu %6ld",
                                  plain.calls[0].wallMs, plain.calls[1].wallMs,
                                  over(first.wallMs, plain.calls[0].wallMs),
                                  over(second.wallMs, plain.calls[1].wallMs),
                                  plain.calls[1].accepted, plain.calls[1].failed);
                    beside = text;
                }
                std::printf(
                    "%-8s %4d %-14s %7ld %6llu | %8.1f %8.1f %8.1f %6.2f | %6.3f %6.3f | "
                    "%5llu %5llu | %s | %7d %6d %6d %5ld %5ld | %8.3f %8.3f %8.3f | "
                    "%7.1f | %7.1f%s\n",
                    label.c_str(), workspaces, name, second.items, first.requests, first.wallMs,
                    second.wallMs, figures.floorMs, second.tailMs, ratio(first.wallMs),
                    ratio(second.wallMs), first.accepted, second.accepted, beside.c_str(),
                    peaks.threads, peaks.openFiles, figures.filesAfter, first.failed, second.failed,
                    perThousand(first.cpuMs, first.items), perThousand(second.cpuMs, second.items),
                    perThousand(second.cpuMs - second.httpCpuMs, second.items),
                    perThousand(static_cast<double>(second.pageFaults), second.items),
                    static_cast<double>(figures.peakRssKiB) / 1024.0,
                    first.complete && second.complete ? "" : "  *");
                std::fflush(stdout);
                if (figures.problem[0] != '\0')
                    notes.push_back(noteLabel + " " + name + ": " + figures.problem);
            }
        }
    }
    printReadingTable(options);
    if (!notes.empty()) {
        std::printf("\n* incomplete answers:\n");
        for (const auto& line : notes)
            std::printf("  %s\n", line.c_str());
    }
    return notes.empty() ? 0 : 1;
}
