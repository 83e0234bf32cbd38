#pragma once

#include "core/AccountStore.hpp"
#include "core/AnyDataLoader.hpp"
#include "core/AnyResultItemPinner.hpp"
#include "core/KeychainStorage.hpp"
#include "core/KeychainWrapper.hpp"
#include "core/LogSink.hpp"
#include "core/Logger.hpp"
#include "core/MergeRequestDataLoader.hpp"
#include "core/MirevaleAPI.hpp"
#include "core/NotificationCenter.hpp"
#include "core/Pasteboard.hpp"
#include "core/RepositoryDataLoader.hpp"
#include "core/ServiceRegistration.hpp"
#include "core/TaskQueue.hpp"
#include "core/Updater.hpp"
#include "core/UrlOpener.hpp"
#include "core/UserDefaults.hpp"
#include "core/UserSettings.hpp"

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
        std::function<std::shared_ptr<UserDefaults>()> userDefaults;
        std::function<std::shared_ptr<NotificationCenter>()> notificationCenter;
        // A new updater, not started yet.
        std::function<std::shared_ptr<Updater>()> updater;
        std::function<std::shared_ptr<TaskQueue>()> mainQueue;
        std::function<std::shared_ptr<TaskQueue>()> backgroundQueue;
        // The caches' clock.
        std::function<std::chrono::system_clock::time_point()> dateProvider;
        // Where the services log.
        std::shared_ptr<LogSink> logSink;
        // Opens web addresses in the user's browser.
        std::shared_ptr<UrlOpener> urlOpener;
        // The clipboard that results are copied to.
        std::shared_ptr<Pasteboard> pasteboard;
    };

    explicit ServiceContainer(Facilities facilities);
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

private:
    Facilities facilities_; // before the registrations, which use it

public:
    const std::shared_ptr<UrlOpener>& urlOpener() const { return facilities_.urlOpener; }
    const std::shared_ptr<Pasteboard>& pasteboard() const { return facilities_.pasteboard; }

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
