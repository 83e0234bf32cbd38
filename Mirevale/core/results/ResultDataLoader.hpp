#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/logging/Logger.hpp"
#include "core/provider/MirevaleAPI.hpp"
#include "core/results/AnyResultItemPinner.hpp"
#include "core/results/Cache.hpp"
#include "core/results/DataLoaderError.hpp"
#include "core/results/FetchesInFlight.hpp"
#include "core/results/ResultItemDataLoader.hpp"
#include "core/support/JoinedError.hpp"
#include "core/support/TaskQueue.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace mirevale {

// The load of the whole list of one item kind for all accounts, shared by the
// repository and the merge-request loaders, which differ only in their Kind.
// It answers from its cache while an entry lives, otherwise joins the provider
// call of its kind under way or makes one (FetchesInFlight says which joins
// which) and caches a complete answer; every list it delivers carries the
// stored pins. Build it with std::make_shared: a scheduled fetch keeps the
// loader alive until it has run.
template <ResultItem ItemType>
class ResultDataLoader : public std::enable_shared_from_this<ResultDataLoader<ItemType>> {
public:
    using Item = ItemType;
    // One entry per cache: the list of this kind for all accounts together.
    enum class CacheKey { list };
    using ItemCache = Cache<CacheKey, QList<Item>>;
    using Fetches = FetchesInFlight<Item>;
    using Subject = typename LoadPublisher<Item>::Subject;

    // How long after the subscription the fetch starts.
    static constexpr std::chrono::milliseconds fetchDelay{10};

    // Deferred: every subscription schedules its own fetch on the background
    // queue, which answers it from the cache, a provider call it joins, or one
    // it makes.
    LoadPublisher<Item> load(bool reloadCache) {
        return LoadPublisher<Item>(
            [self = this->shared_from_this(), reloadCache](std::shared_ptr<Subject> subject) {
                self->scheduleFetch(reloadCache, std::move(subject));
            });
    }

protected:
    struct Kind {
        Result<QList<Item>> (MirevaleAPI::*providerCall)(const QList<Account>&,
                                                         const MirevaleAPI::ShouldStop&) const;
        std::chrono::seconds cacheLifetime;
        const char* cacheHitMessage;
        const char* fetchMessage;
        const char* joinMessage;       // a load joins the call under way
        const char* followUpMessage;   // a reload waits for the next call
        const char* stoppedMessage;    // a call for a replaced list, which nobody waits for
        const char* passedOverMessage; // a call waited for, for a replaced list
    };

    ResultDataLoader(Kind kind, std::shared_ptr<MirevaleAPI> mirevaleAPI,
                     std::shared_ptr<ItemCache> cache, std::shared_ptr<Fetches> fetches,
                     std::shared_ptr<AccountStore> accountStore, AnyResultItemPinner<Item> pinner,
                     std::shared_ptr<TaskQueue> backgroundQueue, Logger logger)
        : mirevaleAPI_(std::move(mirevaleAPI))
        , cache_(std::move(cache))
        , fetches_(std::move(fetches))
        , accounts_(accountStore->published())
        , pinner_(std::move(pinner))
        , backgroundQueue_(std::move(backgroundQueue))
        , logger_(std::move(logger))
        , kind_(kind) {}

private:
    using Snapshot = PublishedAccounts::Snapshot;

    // The task holds the loader and the subject until it has run, whether or
    // not anyone still listens: the cache and the pins are written anyway.
    void scheduleFetch(bool reloadCache, std::shared_ptr<Subject> subject) {
        backgroundQueue_->asyncAfter(fetchDelay, [self = this->shared_from_this(), reloadCache,
                                                  subject = std::move(subject)]() mutable {
            self->deliver(reloadCache, std::move(subject));
        });
    }

    // On the background queue. Waits while the account store reads the
    // keychain or publishes a change; blocks while it makes a provider call.
    void deliver(bool reloadCache, std::shared_ptr<Subject> subject) {
        const Snapshot stored = accounts_->awaitRead();
        if (auto failure = failureWithoutCalling(stored)) {
            send(*failure, *subject);
            return;
        }
        auto joining = fetches_->join(stored, reloadCache, subject,
                                      [this] { return cache_->value(CacheKey::list); });
        using Outcome = typename Fetches::Joining::Outcome;
        switch (joining.outcome) {
        case Outcome::answeredFromCache:
            logger_.info(kind_.cacheHitMessage);
            send(withProblem(Result<QList<Item>>::success(pinner_.synchronize(
                                 *joining.cached, completenessOf(stored.problem))),
                             stored.problem),
                 *subject);
            return;
        case Outcome::joinedCallUnderWay:
            logger_.info(kind_.joinMessage);
            return;
        case Outcome::waitsForNextCall:
            logger_.info(kind_.followUpMessage);
            return;
        case Outcome::makesCall:
            break;
        }
        // The calls that reloads wait for are made here, one after the other.
        for (std::optional<typename Fetches::Flight> flight = joining.flight; flight;)
            flight = call(*flight);
    }

    // The stored accounts give nothing to ask: none, or an item that could not be read.
    static std::optional<Result<QList<Item>>> failureWithoutCalling(const Snapshot& stored) {
        if (stored.problem && (stored.accounts.isEmpty() ||
                               stored.problem->kind() == AccountStoreError::Kind::itemUnreadable))
            return Result<QList<Item>>::failure(*stored.problem);
        if (stored.accounts.isEmpty())
            return Result<QList<Item>>::failure(DataLoaderError(DataLoaderError::noAccounts));
        return std::nullopt;
    }

    // Only a list of every stored account may drop stored pins: the items of
    // an entry that could not be read, or was not loaded, are missing from it.
    static ResultListCompleteness completenessOf(const std::optional<AccountStoreError>& problem) {
        return problem ? ResultListCompleteness::partial : ResultListCompleteness::complete;
    }

    // Makes the provider call of the flight and sends its answer to every
    // subscriber joined to it; returns the next call of the same list, if
    // reloads wait for one.
    std::optional<typename Fetches::Flight> call(const typename Fetches::Flight& flight) {
        if (accounts_->current().generation != flight.accounts.generation)
            return passOver(flight);
        logger_.info("clean up cache");
        cache_->removeValue(CacheKey::list);
        logger_.info(kind_.fetchMessage);
        // Asked by the library's threads while the call runs.
        std::atomic<bool> stopped{false};
        const MirevaleAPI::ShouldStop shouldStop = [this, &flight, &stopped] {
            if (!fetches_->abandoned(flight, accounts_->current().generation))
                return false;
            stopped = true;
            return true;
        };
        const Result<QList<Item>> answer =
            ((*mirevaleAPI_).*kind_.providerCall)(flight.accounts.accounts, shouldStop);
        if (stopped)
            logger_.info(kind_.stoppedMessage);
        // The list changed while the call was under way: its answer is no
        // longer the list of every account, so it is neither cached (where it
        // would outlive the reload of the new list) nor allowed to drop pins.
        const bool current = accounts_->current().generation == flight.accounts.generation;
        const bool cacheable = current && answer.isSuccess();
        const ResultListCompleteness completeness =
            cacheable ? completenessOf(flight.accounts.problem) : ResultListCompleteness::partial;
        const Result<QList<Item>> result =
            withProblem(marked(answer, completeness), flight.accounts.problem);
        auto landing = fetches_->land(flight, [&] {
            if (cacheable) // as the provider sent it: the pins are marked at every delivery
                cache_->insert(*answer.value(), CacheKey::list, kind_.cacheLifetime);
        });
        for (const auto& subject : landing.subjects)
            send(result, *subject);
        return std::move(landing.next);
    }

    // A call not yet made whose list was replaced is not made: a removed
    // account gets no request. Whoever still waits for it asks again, from
    // the list of now.
    std::optional<typename Fetches::Flight> passOver(const typename Fetches::Flight& flight) {
        logger_.info(kind_.passedOverMessage);
        auto landing = fetches_->land(flight, [] {});
        for (auto& subject : landing.subjects)
            if (subject->hasSubscriber())
                scheduleFetch(true, std::move(subject));
        return std::move(landing.next);
    }

    // The answer with the pinned items marked.
    Result<QList<Item>> marked(const Result<QList<Item>>& answer,
                               ResultListCompleteness completeness) {
        switch (answer.kind()) {
        case Result<QList<Item>>::Kind::success:
            return Result<QList<Item>>::success(pinner_.synchronize(*answer.value(), completeness));
        case Result<QList<Item>>::Kind::partial:
            // The failed accounts' items are missing: mark pins, drop none.
            return Result<QList<Item>>::partial(
                pinner_.synchronize(*answer.value(), ResultListCompleteness::partial),
                *answer.error());
        case Result<QList<Item>>::Kind::failure:
            break;
        }
        return answer;
    }

    // The store's problem, told after whatever the load itself found.
    static Result<QList<Item>> withProblem(Result<QList<Item>> result,
                                           const std::optional<AccountStoreError>& problem) {
        if (!problem)
            return result;
        const AnyError* error = result.error();
        AnyError told = error ? AnyError(JoinedError({*problem, *error})) : AnyError(*problem);
        if (const QList<Item>* items = result.value())
            return Result<QList<Item>>::partial(*items, std::move(told));
        return Result<QList<Item>>::failure(std::move(told));
    }

    static void send(const Result<QList<Item>>& result, Subject& subject) {
        if (const QList<Item>* items = result.value())
            subject.send(*items);
        if (const AnyError* error = result.error())
            subject.fail(*error);
        else
            subject.finish();
    }

    std::shared_ptr<MirevaleAPI> mirevaleAPI_;
    std::shared_ptr<ItemCache> cache_;
    std::shared_ptr<Fetches> fetches_;
    // The store's published list, not the store: a load that ends after the
    // store releases nothing of the main thread.
    std::shared_ptr<const PublishedAccounts> accounts_;
    AnyResultItemPinner<Item> pinner_;
    std::shared_ptr<TaskQueue> backgroundQueue_;
    Logger logger_;
    Kind kind_;
};

} // namespace mirevale
