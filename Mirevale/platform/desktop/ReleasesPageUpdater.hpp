#pragma once

#include "core/desktop/Updater.hpp"
#include "core/desktop/UrlOpener.hpp"
#include "core/logging/Logger.hpp"

#include <QUrl>
#include <atomic>
#include <memory>

namespace mirevale::platform {

// The updater: it never downloads or runs anything; a check opens the page
// that lists the released versions in the browser, and installing one is the
// user's.
class ReleasesPageUpdater final : public Updater {
public:
    ReleasesPageUpdater(QString currentVersion, QUrl releasesPage,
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
