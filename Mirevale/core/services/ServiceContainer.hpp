#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/accounts/KeychainStorage.hpp"
#include "core/accounts/KeychainWrapper.hpp"
#include "core/desktop/Clipboard.hpp"
#include "core/desktop/Updater.hpp"
#include "core/desktop/UrlOpener.hpp"
#include "core/events/NotificationCenter.hpp"
#include "core/logging/LogSink.hpp"
#include "core/logging/Logger.hpp"
#include "core/provider/MirevaleAPI.hpp"
#include "core/results/AnyDataLoader.hpp"
#include "core/results/AnyResultItemPinner.hpp"
#include "core/results/MergeRequestDataLoader.hpp"
#include "core/results/RepositoryDataLoader.hpp"
#include "core/services/ServiceRegistration.hpp"
#include "core/settings/UserDefaults.hpp"
#include "core/settings/UserSettings.hpp"
#include "core/support/TaskQueue.hpp"

#include <chrono>
#include <functional>
#include <memory>

namespace mirevale {

// The registry of the application's services. Single instances are made at
// their first resolution and kept as long as the container, which the program
// keeps to exit; each data-loader resolution builds a new loader over the
// shared provider client, cache, calls under way, account store and pin store. Build it and
// resolve from it on the main thread only.
class ServiceContainer {
public:
    // The platform facilities under the registrations; tests put fakes in.
    struct Facilities {
        std::function<std::shared_ptr<KeychainWrapper>()> keychainWrapper;
        std::function<std::shared_ptr<MirevaleAPI>()> mirevaleAPI;
        std::function<std::shared_ptr<UserDefaults>()> userDefaults;
        std::function<std::shared_ptr<NotificationCenter>()> notificationCenter;
        // A new updater, not started yet.
        std::function<std::shared_ptr<Updater>()> updater;
        std::function<std::shared_ptr<TaskQueue>()> mainQueue;
        std::function<std::shared_ptr<TaskQueue>()> backgroundQueue;
        // Where the account store reads the keychain off the main thread; when
        // missing, it reads on the main thread.
        std::function<std::shared_ptr<TaskQueue>()> keychainReadQueue;
        // The caches' clock.
        std::function<std::chrono::system_clock::time_point()> dateProvider;
        // Where the services log.
        std::shared_ptr<LogSink> logSink;
        // Opens web addresses in the user's browser.
        std::shared_ptr<UrlOpener> urlOpener;
        // The clipboard that results are copied to.
        std::shared_ptr<Clipboard> clipboard;
    };

    explicit ServiceContainer(Facilities facilities);
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

private:
    Facilities facilities_; // before the registrations, which use it

public:
    const std::shared_ptr<UrlOpener>& urlOpener() const { return facilities_.urlOpener; }
    const std::shared_ptr<Clipboard>& clipboard() const { return facilities_.clipboard; }

    // Loggers of each category over the facilities' sink.
    Logger generalLogger() const;
    Logger searchLogger() const;
    Logger accountsLogger() const;
    Logger onboardingLogger() const;

    template <class Service> using Registration = ServiceRegistration<Service>;

    // In declaration order.
    Registration<std::shared_ptr<KeychainStorage>> accountStorage;
    Registration<std::shared_ptr<AccountStore>> accountStore;
    Registration<std::shared_ptr<MirevaleAPI>> mirevaleAPI;
    Registration<std::shared_ptr<RepositoryDataLoader::ItemCache>> repositoryCache;
    Registration<std::shared_ptr<MergeRequestDataLoader::ItemCache>> mergeRequestCache;
    // The provider calls of each kind under way, which the loads join.
    Registration<std::shared_ptr<RepositoryDataLoader::Fetches>> repositoryFetches;
    Registration<std::shared_ptr<MergeRequestDataLoader::Fetches>> mergeRequestFetches;
    Registration<AnyResultItemPinner<Repository>> repositoryPinner;
    Registration<AnyResultItemPinner<MergeRequest>> mergeRequestPinner;
    Registration<AnyDataLoader<Repository>> repositoryDataLoader;
    Registration<AnyDataLoader<MergeRequest>> mergeRequestDataLoader;
    Registration<std::shared_ptr<NotificationCenter>> notificationCenter;
    Registration<std::shared_ptr<UserDefaults>> userDefaults;
    // Started by its first resolution.
    Registration<std::shared_ptr<Updater>> updaterController;
    Registration<std::shared_ptr<UserSettings>> userSettings;
    // The queues the loads and their deliveries run on.
    Registration<std::shared_ptr<TaskQueue>> mainQueue;
    Registration<std::shared_ptr<TaskQueue>> backgroundQueue;
};

} // namespace mirevale
