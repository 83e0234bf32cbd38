#include "git/BatchClient.hpp"

#include "domain/Quote.hpp"
#include "git/ClientError.hpp"
#include "git/ItemCollector.hpp"
#include "git/WorkerThread.hpp"
#include "json/TextBuffer.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace mirevale::git {

using domain::Account;
using domain::Error;
using domain::Expected;

namespace {

// Where workers hand their results to the collector, in order of arrival.
template <class T> class ResultChannel {
public:
    void send(T value) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(value));
        }
        ready_.notify_one();
    }

    T receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty(); });
        T value = std::move(queue_.front());
        queue_.pop_front();
        return value;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> queue_;
};

template <class Item> std::unique_ptr<PartBuilder<Item, std::vector<Item>>> keepItems() {
    return std::make_unique<ItemCollector<Item>>();
}

template <class Item> Collect<std::vector<Item>> appendTo(std::vector<Item>& items) {
    return [&items](std::vector<Item>&& part) {
        items.insert(items.end(), std::make_move_iterator(part.begin()),
                     std::make_move_iterator(part.end()));
    };
}

using WorkFn = std::function<void(std::size_t)>;

// Runs the work of `index` after starting the workers of its two children in
// a binary tree over [0, count). Starting a thread takes tens of microseconds;
// started one after the other by one thread, the last of hundreds of workers
// would begin milliseconds after the first. A child that gets no thread runs
// here after this index's own work, which the channel allows since it never
// blocks a sender.
void runSubtree(std::size_t index, std::size_t count, const WorkFn& work) {
    std::optional<WorkerThread> children[2];
    bool started[2] = {false, false};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t child = 2 * index + 1 + i;
        if (child >= count)
            break;
        try {
            children[i].emplace([child, count, &work] { runSubtree(child, count, work); });
            started[i] = true;
        } catch (const std::exception&) {
            // No thread, or no memory to start one.
        }
    }
    work(index);
    for (std::size_t i = 0; i < 2; ++i)
        if (const std::size_t child = 2 * index + 1 + i; child < count && !started[i])
            runSubtree(child, count, work);
}

// The tree's root worker; without a thread, the whole tree runs here.
std::optional<WorkerThread> startWorkers(std::size_t count, const WorkFn& work) {
    if (count == 0)
        return std::nullopt;
    try {
        return std::optional<WorkerThread>(std::in_place,
                                           [count, &work] { runSubtree(0, count, work); });
    } catch (const std::exception&) {
        runSubtree(0, count, work);
        return std::nullopt;
    }
}

} // namespace

BatchClient::BatchClient(ClientTable clients, ListingLimits limits)
    : clients_(std::move(clients))
    , limits_(limits) {}

Expected<const Client*> BatchClient::getClient(std::string_view provider) const {
    const auto found = clients_.find(provider);
    if (found == clients_.end() || !found->second)
        return Error("unknown account provider " + domain::quote(provider));
    return found->second.get();
}

template <class Item, class Part, class FetchStep>
domain::Status BatchClient::fetch(const std::vector<Account>& accounts, std::string_view context,
                                  FetchStep step, const Gather<Item, Part>& gather,
                                  const Collect<Part>& collect, const Stop& stop) const {
    // What one account gives: its part, its error, or both when its listing
    // left something out but what it listed stands.
    struct AccountResult {
        std::optional<Part> part;
        std::optional<Error> error;
    };
    ResultChannel<AccountResult> channel;
    const auto fetchOne = [this, &step, &gather, &stop, context](const Account& account) {
        auto client = getClient(account.Provider);
        if (!client)
            return AccountResult{std::nullopt, ClientError(account, client.error())};
        const Deadline deadline = Deadline::after(limits_.maxTime).stoppedBy(stop);
        if (deadline.stopped())
            return AccountResult{std::nullopt,
                                 withContext(context, ClientError(account, deadline.error()))};
        const auto part = gather();
        ListingCap<Item, Part> capped(*part, limits_.maxBytes, deadline);
        auto failure = step(**client, account, capped);
        if (!failure)
            return AccountResult{part->finish(), std::nullopt};
        Error error = withContext(context, ClientError(account, *failure));
        if (failure->itemsStand())
            return AccountResult{part->finish(), std::move(error)};
        return AccountResult{std::nullopt, std::move(error)};
    };
    // Every account sends exactly one result, or the collector would wait forever.
    const auto work = [&channel, &fetchOne](const Account& account) {
        try {
            channel.send(fetchOne(account));
        } catch (const std::exception& failure) {
            channel.send({std::nullopt, ClientError(account, Error(failure.what()))});
        }
    };

    // Each worker takes the next account, in the order of the request, until
    // none is left.
    std::atomic<std::size_t> next{0};
    const WorkFn takeAccounts = [&work, &accounts, &next](std::size_t) {
        for (std::size_t index = next++; index < accounts.size(); index = next++)
            work(accounts[index]);
    };
    const std::size_t workers =
        std::min(accounts.size(), std::max<std::size_t>(limits_.parallelAccounts, 1));
    // Joined, with every worker it started, once all results are in.
    const auto root = startWorkers(workers, takeAccounts);

    std::vector<Error> errors;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        auto received = channel.receive();
        if (received.part)
            collect(std::move(*received.part));
        if (received.error)
            errors.push_back(std::move(*received.error));
    }
    if (errors.empty())
        return {};
    return Error::joined(std::move(errors));
}

template <class Part>
domain::Status BatchClient::FetchRepositories(const std::vector<Account>& accounts,
                                              const Gather<domain::Repository, Part>& gather,
                                              const Collect<Part>& collect,
                                              const Stop& stop) const {
    return fetch<domain::Repository>(
        accounts, "fetch repositories",
        [](const Client& client, const Account& account, ItemSink<domain::Repository>& sink) {
            return client.ListRepositories(account, sink);
        },
        gather, collect, stop);
}

template <class Part>
domain::Status BatchClient::FetchMergeRequests(const std::vector<Account>& accounts,
                                               const Gather<domain::MergeRequest, Part>& gather,
                                               const Collect<Part>& collect,
                                               const Stop& stop) const {
    return fetch<domain::MergeRequest>(
        accounts, "fetch merge requests",
        [](const Client& client, const Account& account, ItemSink<domain::MergeRequest>& sink) {
            return client.ListMergeRequests(account, sink);
        },
        gather, collect, stop);
}

// The parts callers use: the items themselves, or a written form of them.
template domain::Status
BatchClient::FetchRepositories(const std::vector<Account>&,
                               const Gather<domain::Repository, std::vector<domain::Repository>>&,
                               const Collect<std::vector<domain::Repository>>&, const Stop&) const;
template domain::Status
BatchClient::FetchRepositories(const std::vector<Account>&,
                               const Gather<domain::Repository, json::TextBuffer>&,
                               const Collect<json::TextBuffer>&, const Stop&) const;
template domain::Status BatchClient::FetchMergeRequests(
    const std::vector<Account>&,
    const Gather<domain::MergeRequest, std::vector<domain::MergeRequest>>&,
    const Collect<std::vector<domain::MergeRequest>>&, const Stop&) const;
template domain::Status
BatchClient::FetchMergeRequests(const std::vector<Account>&,
                                const Gather<domain::MergeRequest, json::TextBuffer>&,
                                const Collect<json::TextBuffer>&, const Stop&) const;

BatchResult<domain::Repository>
BatchClient::FetchRepositories(const std::vector<Account>& accounts) const {
    BatchResult<domain::Repository> result;
    result.error = FetchRepositories<std::vector<domain::Repository>>(
        accounts, keepItems<domain::Repository>, appendTo(result.items));
    return result;
}

BatchResult<domain::MergeRequest>
BatchClient::FetchMergeRequests(const std::vector<Account>& accounts) const {
    BatchResult<domain::MergeRequest> result;
    result.error = FetchMergeRequests<std::vector<domain::MergeRequest>>(
        accounts, keepItems<domain::MergeRequest>, appendTo(result.items));
    return result;
}

Expected<Account> BatchClient::FetchAccount(const Account& account) const {
    auto client = getClient(account.Provider);
    if (!client)
        return client.error();
    auto confirmed = (*client)->FetchAccount(account);
    if (!confirmed)
        return withContext("fetch " + domain::quote(account.Provider) + " account",
                           ClientError(account, confirmed.error()));
    return confirmed;
}

} // namespace mirevale::git
