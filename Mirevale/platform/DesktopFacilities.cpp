#include "platform/DesktopFacilities.hpp"

#include "core/desktop/ProductLinks.hpp"
#include "core/logging/Log.hpp"
#include "core/provider/HTTPMirevaleAPI.hpp"
#include "core/support/ApplicationId.hpp"
#include "mirevale/HeapSlack.hpp"
#include "platform/desktop/DesktopUrlOpener.hpp"
#include "platform/desktop/ReleasesPageUpdater.hpp"
#include "platform/desktop/SystemClipboard.hpp"
#include "platform/process/JournaldLogSink.hpp"
#include "platform/queues/BackgroundQueue.hpp"
#include "platform/queues/HeapTrimmingQueue.hpp"
#include "platform/queues/MainQueue.hpp"
#include "platform/queues/SerialQueue.hpp"
#include "platform/storage/QtKeychainWrapper.hpp"
#include "platform/storage/SettingsUserDefaults.hpp"

namespace mirevale::platform {

ServiceContainer::Facilities desktopFacilities() {
    ServiceContainer::Facilities facilities;
    facilities.logSink = std::make_shared<JournaldLogSink>(JournaldLogSink::echoRequested());
    facilities.urlOpener = std::make_shared<DesktopUrlOpener>();
    facilities.clipboard = std::make_shared<SystemClipboard>();
    facilities.keychainWrapper = [] {
        return std::make_shared<QtKeychainWrapper>(QString::fromLatin1(applicationId));
    };
    facilities.mirevaleAPI = [] { return std::make_shared<HTTPMirevaleAPI>(); };
    facilities.userDefaults = []() -> std::shared_ptr<UserDefaults> {
        return SettingsUserDefaults::standard();
    };
    facilities.notificationCenter = [] { return std::make_shared<NotificationCenter>(); };
    facilities.updater = [sink = facilities.logSink, opener = facilities.urlOpener] {
        return std::make_shared<ReleasesPageUpdater>(QStringLiteral(MIREVALE_VERSION),
                                                     QUrl(ProductLinks::releases), opener,
                                                     Log::general(sink));
    };
    facilities.mainQueue = [] { return std::make_shared<MainQueue>(); };
    // Loads run here; once none is left, what they used goes back to the system.
    facilities.backgroundQueue = [] {
        return std::make_shared<HeapTrimmingQueue>(std::make_shared<BackgroundQueue>(),
                                                   &process::trimHeap);
    };
    // The first read may wait for the user to unlock the keyring.
    facilities.keychainReadQueue = [] {
        return std::make_shared<SerialQueue>(QStringLiteral("keychain-read"));
    };
    facilities.dateProvider = [] { return std::chrono::system_clock::now(); };
    return facilities;
}

} // namespace mirevale::platform
