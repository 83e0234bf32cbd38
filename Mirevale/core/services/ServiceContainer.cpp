#include "core/services/ServiceContainer.hpp"

#include "core/logging/Log.hpp"
#include "core/results/DefaultResultItemPinner.hpp"

namespace mirevale {

Logger ServiceContainer::generalLogger() const {
    return Log::general(facilities_.logSink);
}

Logger ServiceContainer::searchLogger() const {
    return Log::search(facilities_.logSink);
}

Logger ServiceContainer::accountsLogger() const {
    return Log::accounts(facilities_.logSink);
}

Logger ServiceContainer::onboardingLogger() const {
    return Log::onboarding(facilities_.logSink);
}

// Function arguments are evaluated in no fixed order, so each factory resolves
// what it needs into locals first: the construction order is part of the contract.
ServiceContainer::ServiceContainer(Facilities facilities)
    : facilities_(std::move(facilities))
    , accountStorage("accountStorage", ServiceScope::single,
                     [this] {
                         return std::make_shared<KeychainStorage>(
                             facilities_.keychainWrapper(), KeychainStorage::accountsStorageKey);
                     })
    , accountStore("accountStore", ServiceScope::single,
                   [this] {
                       auto storage = accountStorage.resolve();
                       AccountStore::Reading reading;
                       if (facilities_.keychainReadQueue) {
                           reading.readQueue = facilities_.keychainReadQueue();
                           reading.mainQueue = mainQueue.resolve();
                       }
                       return std::make_shared<AccountStore>(std::move(storage), accountsLogger(),
                                                             std::move(reading));
                   })
    , mirevaleAPI("mirevaleAPI", ServiceScope::single, [this] { return facilities_.mirevaleAPI(); })
    , repositoryCache("repositoryCache", ServiceScope::single,
                      [this] {
                          return std::make_shared<RepositoryDataLoader::ItemCache>(
                              facilities_.dateProvider);
                      })
    , mergeRequestCache("mergeRequestCache", ServiceScope::single,
                        [this] {
                            return std::make_shared<MergeRequestDataLoader::ItemCache>(
                                facilities_.dateProvider);
                        })
    , repositoryFetches("repositoryFetches", ServiceScope::single,
                        [] { return std::make_shared<RepositoryDataLoader::Fetches>(); })
    , mergeRequestFetches("mergeRequestFetches", ServiceScope::single,
                          [] { return std::make_shared<MergeRequestDataLoader::Fetches>(); })
    , repositoryPinner(
          "repositoryPinner", ServiceScope::single,
          [this] {
              auto defaults = userDefaults.resolve();
              return AnyResultItemPinner<Repository>(
                  DefaultResultItemPinner<Repository>(std::move(defaults), searchLogger()));
          })
    , mergeRequestPinner(
          "mergeRequestPinner", ServiceScope::single,
          [this] {
              auto defaults = userDefaults.resolve();
              return AnyResultItemPinner<MergeRequest>(
                  DefaultResultItemPinner<MergeRequest>(std::move(defaults), searchLogger()));
          })
    , repositoryDataLoader(
          "repositoryDataLoader", ServiceScope::newEachTime,
          [this] {
              auto api = mirevaleAPI.resolve();
              auto cache = repositoryCache.resolve();
              auto fetches = repositoryFetches.resolve();
              auto store = accountStore.resolve();
              auto pinner = repositoryPinner.resolve();
              return AnyDataLoader<Repository>(std::make_shared<RepositoryDataLoader>(
                  std::move(api), std::move(cache), std::move(fetches), std::move(store),
                  std::move(pinner), backgroundQueue.resolve(), searchLogger()));
          })
    , mergeRequestDataLoader(
          "mergeRequestDataLoader", ServiceScope::newEachTime,
          [this] {
              auto api = mirevaleAPI.resolve();
              auto cache = mergeRequestCache.resolve();
              auto fetches = mergeRequestFetches.resolve();
              auto store = accountStore.resolve();
              auto pinner = mergeRequestPinner.resolve();
              return AnyDataLoader<MergeRequest>(std::make_shared<MergeRequestDataLoader>(
                  std::move(api), std::move(cache), std::move(fetches), std::move(store),
                  std::move(pinner), backgroundQueue.resolve(), searchLogger()));
          })
    , notificationCenter("notificationCenter", ServiceScope::single,
                         [this] { return facilities_.notificationCenter(); })
    , userDefaults("userDefaults", ServiceScope::single,
                   [this] { return facilities_.userDefaults(); })
    , updaterController("updaterController", ServiceScope::single,
                        [this] {
                            auto updater = facilities_.updater();
                            updater->start();
                            return updater;
                        })
    , userSettings("userSettings", ServiceScope::single,
                   [this] {
                       auto defaults = userDefaults.resolve();
                       return std::make_shared<UserSettings>(std::move(defaults));
                   })
    , mainQueue("mainQueue", ServiceScope::single, [this] { return facilities_.mainQueue(); })
    , backgroundQueue("backgroundQueue", ServiceScope::single,
                      [this] { return facilities_.backgroundQueue(); }) {}

} // namespace mirevale
