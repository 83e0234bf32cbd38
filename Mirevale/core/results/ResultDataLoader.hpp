#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/logging/Logger.hpp"
#include "core/provider/MirevaleAPI.hpp"
#include "core/results/AnyResultItemPinner.hpp"
#include "core/results/Cache.hpp"
#include "core/results/DataLoaderError.hpp"
#include "core/results/ResultItemDataLoader.hpp"
#include "core/support/JoinedError.hpp"
#include "core/support/TaskQueue.hpp"

#include <chrono>
#include <memory>
#include <utility>

namespace mirevale {

// The load of the whole list of one item kind for all accounts, shared by the
// repository and the merge-request loaders, which differ only in their Kind.
// It answers from its cache while an entry lives, otherwise asks the provider
// client and caches a complete answer; every list it delivers carries the
// stored pins. Build it with std::make_shared: a scheduled fetch keeps the
// loader alive until it has run.
template <ResultItem ItemType>
class ResultDataLoader : public std::enable_shared_from_this<ResultDataLoader<ItemType>> {
public:
    using Item = ItemType;
    // One entry per cache: the list of this kind for all accounts together.
    enum class CacheKey { list };
    using ItemCache = Cache<CacheKey, QList<Item>>;
    using Subject = typename LoadPublisher<Item>::Subject;

    // How long after the subscription the fetch starts.
    static constexpr std::chrono::milliseconds fetchDelay{10};

    // Deferred: every subscription schedules its own fetch on the background
    // queue and gets exactly what that fetch found.
    LoadPublisher<Item> load(bool reloadCache) {
        return LoadPublisher<Item>(
            [self = this->shared_from_this(), reloadCache](std::shared_ptr<Subject> subject) {
                self->scheduleFetch(reloadCache, std::move(subject));
            });
    }

    // The list of every account, from the cache or the provider client.
    // Blocks until the provider client answers; run it off the main thread.
    // Waits while the account store reads the keychain. Stored accounts that
    // could not be read are told as a failure after the items of the others.
    Result<QList<Item>> fetch(bool reloadCache) {
        // One read serves both the test and the call, so a list emptied in
        // between is never asked for (and its empty answer never cached).
        const PublishedAccounts::Snapshot stored = accounts_->awaitRead();
        const QList<Account>& accounts = stored.accounts;
        if (stored.problem && (accounts.isEmpty() ||
                               stored.problem->kind() == AccountStoreError::Kind::itemUnreadable))
            return Result<QList<Item>>::failure(*stored.problem);
        if (accounts.isEmpty())
            return Result<QList<Item>>::failure(DataLoaderError(DataLoaderError::noAccounts));
        return withProblem(fetchItems(accounts, reloadCache, completenessOf(stored.problem)),
                           stored.problem);
    }

protected:
    struct Kind {
        Result<QList<Item>> (MirevaleAPI::*providerCall)(const QList<Account>&) const;
        std::chrono::seconds cacheLifetime;
        const char* cacheHitMessage;
        const char* fetchMessage;
    };

    ResultDataLoader(Kind kind, std::shared_ptr<MirevaleAPI> mirevaleAPI,
                     std::shared_ptr<ItemCache> cache, std::shared_ptr<AccountStore> accountStore,
                     AnyResultItemPinner<Item> pinner, std::shared_ptr<TaskQueue> backgroundQueue,
                     Logger logger)
        : mirevaleAPI_(std::move(mirevaleAPI))
        , cache_(std::move(cache))
        , accounts_(accountStore->published())
        , pinner_(std::move(pinner))
        , backgroundQueue_(std::move(backgroundQueue))
        , logger_(std::move(logger))
        , kind_(kind) {}

private:
    // The task holds the loader and the subject until it has run, whether or
    // not anyone still listens: the cache and the pins are written anyway.
    void scheduleFetch(bool reloadCache, std::shared_ptr<Subject> subject) {
        backgroundQueue_->asyncAfter(fetchDelay,
                                     [self = this->shared_from_this(), reloadCache, subject]() {
                                         self->deliver(reloadCache, *subject);
                                     });
    }

    // Only a list of every stored account may drop stored pins: the items of
    // an entry that could not be read, or was not loaded, are missing from it.
    static ResultListCompleteness completenessOf(const std::optional<AccountStoreError>& problem) {
        return problem ? ResultListCompleteness::partial : ResultListCompleteness::complete;
    }

    // The items of the accounts, from the cache or the provider client; a
    // full answer is `complete` when the accounts are every stored one.
    Result<QList<Item>> fetchItems(const QList<Account>& accounts, bool reloadCache,
                                   ResultListCompleteness complete) {
        if (!reloadCache) {
            if (auto cached = cache_->value(CacheKey::list)) {
                logger_.info(kind_.cacheHitMessage);
                return Result<QList<Item>>::success(pinner_.synchronize(*cached, complete));
            }
        }

        logger_.info("clean up cache");
        cache_->removeValue(CacheKey::list);

        logger_.info(kind_.fetchMessage);
        Result<QList<Item>> result = ((*mirevaleAPI_).*kind_.providerCall)(accounts);
        switch (result.kind()) {
        case Result<QList<Item>>::Kind::success:
            // Cached as the provider sent it: the pins are marked at every delivery.
            cache_->insert(*result.value(), CacheKey::list, kind_.cacheLifetime);
            return Result<QList<Item>>::success(pinner_.synchronize(*result.value(), complete));
        case Result<QList<Item>>::Kind::partial:
            // The failed accounts' items are missing: mark pins, drop none.
            return Result<QList<Item>>::partial(
                pinner_.synchronize(*result.value(), ResultListCompleteness::partial),
                *result.error());
        case Result<QList<Item>>::Kind::failure:
            break;
        }
        return result;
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

    void deliver(bool reloadCache, Subject& subject) {
        const Result<QList<Item>> result = fetch(reloadCache);
        if (const QList<Item>* items = result.value())
            subject.send(*items);
        if (const AnyError* error = result.error())
            subject.fail(*error);
        else
            subject.finish();
    }

    std::shared_ptr<MirevaleAPI> mirevaleAPI_;
    std::shared_ptr<ItemCache> cache_;
    // The store's published list, not the store: a load that ends after the
    // store releases nothing of the main thread.
    std::shared_ptr<const PublishedAccounts> accounts_;
    AnyResultItemPinner<Item> pinner_;
    std::shared_ptr<TaskQueue> backgroundQueue_;
    Logger logger_;
    Kind kind_;
};

} // namespace mirevale
