#pragma once

#include "AccountStore.hpp"
#include "AnyDataLoader.hpp"
#include "AnyResultItemPinner.hpp"
#include "KeychainStorage.hpp"
#include "KeychainWrapper.hpp"
#include "MergeRequestDataLoader.hpp"
#include "MirevaleAPI.hpp"
#include "RepositoryDataLoader.hpp"
#include "Updater.hpp"
#include "UserSettings.hpp"
#include "platform/LogSink.hpp"
#include "platform/Logger.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/ServiceRegistration.hpp"
#include "platform/TaskQueue.hpp"
#include "platform/UserDefaults.hpp"

#include <chrono>
#include <functional>
#include <memory>

namespace mirevale {

// The registry of the application's services. Single instances are made at
// their first resolution and kept as long as the container, which the program
// keeps to exit; each data-loader resolution builds a new loader over the
// shared provider client, cache, account store and pin store. Build it and
// resolve from it on the main thread only.
class ServiceContainer {
public:
    // The platform facilities under the registrations; tests put fakes in.
    struct Facilities {
        std::function<std::shared_ptr<KeychainWrapper>()> keychainWrapper;
        std::function<std::shared_ptr<MirevaleAPI>()> mirevaleAPI;
        std::function<std::shared_ptr<platform::UserDefaults>()> userDefaults;
        std::function<std::shared_ptr<platform::NotificationCenter>()> notificationCenter;
        // A new updater, not started yet.
        std::function<std::shared_ptr<Updater>()> updater;
        std::function<std::shared_ptr<platform::TaskQueue>()> mainQueue;
        std::function<std::shared_ptr<platform::TaskQueue>()> backgroundQueue;
        // The caches' clock.
        std::function<std::chrono::system_clock::time_point()> dateProvider;
        // Where the services log; null for the system log.
        std::shared_ptr<platform::LogSink> logSink;
    };

    // The real ones: the keyring, the provider library, the user's settings
    // file, the Qt event loop and thread pool, the system clock and log.
    static Facilities desktopFacilities();

    explicit ServiceContainer(Facilities facilities = desktopFacilities());
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

private:
    Facilities facilities_; // before the registrations, which use it

    platform::Logger searchLogger() const;
    platform::Logger accountsLogger() const;

public:
    template <class Service> using Registration = platform::ServiceRegistration<Service>;

    // In declaration order.
    Registration<std::shared_ptr<KeychainStorage>> accountStorage;
    Registration<std::shared_ptr<AccountStore>> accountStore;
    Registration<std::shared_ptr<MirevaleAPI>> mirevaleAPI;
    Registration<std::shared_ptr<RepositoryDataLoader::ItemCache>> repositoryCache;
    Registration<std::shared_ptr<MergeRequestDataLoader::ItemCache>> mergeRequestCache;
    Registration<AnyResultItemPinner<Repository>> repositoryPinner;
    Registration<AnyResultItemPinner<MergeRequest>> mergeRequestPinner;
    Registration<AnyDataLoader<Repository>> repositoryDataLoader;
    Registration<AnyDataLoader<MergeRequest>> mergeRequestDataLoader;
    Registration<std::shared_ptr<platform::NotificationCenter>> notificationCenter;
    Registration<std::shared_ptr<platform::UserDefaults>> userDefaults;
    // Started by its first resolution.
    Registration<std::shared_ptr<Updater>> updaterController;
    Registration<std::shared_ptr<UserSettings>> userSettings;
    // The queues the loads and their deliveries run on.
    Registration<std::shared_ptr<platform::TaskQueue>> mainQueue;
    Registration<std::shared_ptr<platform::TaskQueue>> backgroundQueue;
};

} // namespace mirevale
