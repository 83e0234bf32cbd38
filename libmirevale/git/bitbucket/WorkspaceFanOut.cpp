#include "git/bitbucket/WorkspaceFanOut.hpp"

#include "domain/Quote.hpp"
#include "git/WorkerThread.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

namespace mirevale::git::bitbucket {

namespace {

// What the workers report to each other, under one lock.
class Outcomes {
public:
    explicit Outcomes(ListingRun& run)
        : run_(run) {}

    void record(const std::string& workspace, WorkspaceOutcome outcome) {
        std::lock_guard lock(mutex_);
        switch (outcome.kind) {
        case WorkspaceOutcome::Kind::Listed:
            ++listed_;
            break;
        case WorkspaceOutcome::Kind::PassedOver:
            if (passedOver_++ == 0) {
                firstPassedOver_ = workspace;
                firstRefusal_ = std::move(outcome.error);
            }
            break;
        case WorkspaceOutcome::Kind::Failed:
            // The first failure stops the others; theirs, "listing stopped"
            // among them, come after it and say nothing more.
            if (!failure_)
                failure_ = outcome.error
                               ? std::move(outcome.error)
                               : domain::Status(domain::Error("workspace listing failed"));
            run_.stop();
            break;
        }
    }

    domain::Status result() const {
        std::lock_guard lock(mutex_);
        if (failure_)
            return failure_;
        if (passedOver_ == 0)
            return {};
        const domain::Error refusal =
            firstRefusal_ ? *firstRefusal_ : domain::Error("workspace refused");
        if (listed_ == 0)
            return refusal;
        return domain::Error::leavingItems(domain::withContext(gapText(), refusal));
    }

private:
    // "workspace "b" left out", "workspaces "b" and 2 more left out"
    std::string gapText() const {
        std::string text = passedOver_ == 1 ? "workspace " : "workspaces ";
        text += domain::quote(firstPassedOver_);
        if (passedOver_ > 1)
            text += " and " + std::to_string(passedOver_ - 1) + " more";
        return text + " left out";
    }

    ListingRun& run_;
    mutable std::mutex mutex_;
    std::size_t listed_ = 0;
    std::size_t passedOver_ = 0;
    std::string firstPassedOver_;
    domain::Status firstRefusal_;
    domain::Status failure_;
};

} // namespace

domain::Status WorkspaceFanOut::listEach(const std::vector<std::string>& workspaces,
                                         std::size_t width, Slots& helpers, ListingRun& run,
                                         const ListWorkspace& list) {
    Outcomes outcomes(run);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < workspaces.size() && !run.stopped(); i = next++) {
            try {
                outcomes.record(workspaces[i], list(workspaces[i]));
            } catch (const std::exception& failure) {
                outcomes.record(workspaces[i],
                                {WorkspaceOutcome::Kind::Failed, domain::Error(failure.what())});
            }
        }
    };

    const std::size_t threads = std::min(std::max<std::size_t>(width, 1), workspaces.size());
    {
        // Given back after the threads that hold them are joined.
        std::vector<Slots::Slot> held;
        // Joined at the end of this block, after the calling thread's share.
        std::vector<WorkerThread> workers;
        held.reserve(threads > 0 ? threads - 1 : 0);
        workers.reserve(held.capacity());
        for (std::size_t i = 1; i < threads; ++i) {
            auto slot = helpers.tryTake();
            if (!slot)
                break;
            try {
                workers.emplace_back(work);
            } catch (const std::exception&) {
                break; // no thread to be had: fewer at once
            }
            held.push_back(std::move(*slot));
        }
        work();
    }
    return outcomes.result();
}

} // namespace mirevale::git::bitbucket
