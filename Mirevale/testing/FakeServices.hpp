#pragma once

#include "core/services/ServiceContainer.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeClock.hpp"
#include "testing/FakeMirevaleAPI.hpp"
#include "testing/InMemoryClipboard.hpp"
#include "testing/InMemoryKeychain.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/ManualQueue.hpp"
#include "testing/RecordingUrlOpener.hpp"

#include <QStringList>
#include <atomic>
#include <memory>

namespace mirevale::testing {

// An updater that only counts.
class FakeUpdater final : public Updater {
public:
    void start() override { ++starts; }
    bool isStarted() const override { return starts > 0; }
    void checkForUpdates() override { ++checks; }

    std::atomic<int> starts = 0;
    std::atomic<int> checks = 0;
};

// Fakes for every facility under a service container, and a record of the
// order in which the container asked for them.
struct FakeServices {
    std::shared_ptr<testing::ManualQueue> mainQueue = std::make_shared<testing::ManualQueue>();
    std::shared_ptr<testing::ManualQueue> backgroundQueue =
        std::make_shared<testing::ManualQueue>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeMirevaleAPI> api = std::make_shared<FakeMirevaleAPI>();
    std::shared_ptr<testing::InMemoryKeychain> keychain =
        std::make_shared<testing::InMemoryKeychain>();
    std::shared_ptr<testing::InMemoryUserDefaults> userDefaults =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    std::shared_ptr<RecordingUrlOpener> urlOpener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<InMemoryClipboard> clipboard = std::make_shared<InMemoryClipboard>();
    std::shared_ptr<QStringList> made = std::make_shared<QStringList>();
    std::shared_ptr<QList<std::shared_ptr<FakeUpdater>>> updaters =
        std::make_shared<QList<std::shared_ptr<FakeUpdater>>>();

    FakeServices() = default;
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;
    // Loads left waiting hold their queues; dropping them lets everything go.
    ~FakeServices() {
        mainQueue->discardAll();
        backgroundQueue->discardAll();
    }

    ServiceContainer::Facilities facilities() const {
        ServiceContainer::Facilities f;
        f.keychainWrapper = [made = made, keychain = keychain] {
            made->append(QStringLiteral("keychainWrapper"));
            return keychain;
        };
        f.mirevaleAPI = [made = made, api = api] {
            made->append(QStringLiteral("mirevaleAPI"));
            return api;
        };
        f.userDefaults = [made = made, defaults = userDefaults] {
            made->append(QStringLiteral("userDefaults"));
            return defaults;
        };
        f.notificationCenter = [made = made] {
            made->append(QStringLiteral("notificationCenter"));
            return std::make_shared<NotificationCenter>();
        };
        f.updater = [made = made, updaters = updaters] {
            made->append(QStringLiteral("updater"));
            auto updater = std::make_shared<FakeUpdater>();
            updaters->append(updater);
            return updater;
        };
        f.mainQueue = [made = made, queue = mainQueue] {
            made->append(QStringLiteral("mainQueue"));
            return queue;
        };
        f.backgroundQueue = [made = made, queue = backgroundQueue] {
            made->append(QStringLiteral("backgroundQueue"));
            return queue;
        };
        f.dateProvider = [clock = clock] { return clock->now(); };
        f.logSink = logs;
        f.urlOpener = urlOpener;
        f.clipboard = clipboard;
        return f;
    }
};

} // namespace mirevale::testing
