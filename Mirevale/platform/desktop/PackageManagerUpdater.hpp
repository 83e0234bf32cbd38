#pragma once

#include "core/desktop/Updater.hpp"
#include "core/desktop/UrlOpener.hpp"
#include "core/logging/Logger.hpp"

#include <QUrl>
#include <atomic>
#include <memory>

namespace mirevale::platform {

// The updater of a packaged desktop application: new versions come through
// the system's package manager, so it never downloads or runs anything; a
// check opens the page that lists the released versions.
class PackageManagerUpdater final : public Updater {
public:
    PackageManagerUpdater(QString currentVersion, QUrl releasesPage,
                          std::shared_ptr<UrlOpener> urlOpener, Logger logger);

    void start() override;
    bool isStarted() const override { return started_.load(); }
    void checkForUpdates() override;

    const QString& currentVersion() const { return currentVersion_; }

private:
    QString currentVersion_;
    QUrl releasesPage_;
    std::shared_ptr<UrlOpener> urlOpener_;
    Logger logger_;
    std::atomic<bool> started_{false};
};

} // namespace mirevale::platform
