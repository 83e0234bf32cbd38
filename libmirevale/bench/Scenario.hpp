#pragma once

#include "ProviderModel.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace mirevale::bench {

struct ScenarioSettings {
    int accounts = 1;
    int pages = 1;
    int pageSize = 100;
    int workspaces = 1; // of each Bitbucket user
    bool ignorePageLength = false;
    std::chrono::microseconds latency{20000};
    Operation operation = Operation::Repositories;
    std::vector<Provider> providers; // given to the accounts in rotation
    int serverThreads = 4;
    int heapSlackMiB = 0; // 0: the C library's default
    bool trimAfterCall = false;
    int openFiles = 0;  // the soft limit of open files; 0: raised to the hard limit
    bool plain = false; // the reference run: the plain client instead of the library
};

// What one call of the library cost.
struct CallFigures {
    double wallMs = 0;
    double tailMs = 0;               // from the server's last answer to the call's return
    double cpuMs = 0;                // user and system time of the library's process
    double httpCpuMs = 0;            // of that, the library's HTTP threads (its curl transfers)
    long pageFaults = 0;             // minor ones: memory the process touched for the first time
    unsigned long long accepted = 0; // connections the server accepted meanwhile
    unsigned long long requests = 0;
    long items = 0;
    long failed = 0;       // accounts with an error object in the answer
    bool complete = false; // no error in the answer and every expected item there
};

// Plain data: it travels from the scenario's process to the driver through a pipe.
struct ScenarioFigures {
    CallFigures calls[2];
    long expectedItems = 0;
    int longestChain = 0;
    double floorMs = 0;
    long peakRssKiB = 0;
    int filesAfter = 0; // open files once the second call is over; -1: none left to count them
    char problem[240] = {};
};

// Runs one scenario in the calling process, which must not have called the
// library yet: forks the provider server first, then calls the library (or the
// plain client) twice in a row with the same accounts.
ScenarioFigures runScenario(const ScenarioSettings& settings);

} // namespace mirevale::bench
