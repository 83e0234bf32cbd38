#include "platform/desktop/ReleasesPageUpdater.hpp"

namespace mirevale::platform {

ReleasesPageUpdater::ReleasesPageUpdater(QString currentVersion, QUrl releasesPage,
                                         std::shared_ptr<UrlOpener> urlOpener, Logger logger)
    : currentVersion_(std::move(currentVersion))
    , releasesPage_(std::move(releasesPage))
    , urlOpener_(std::move(urlOpener))
    , logger_(std::move(logger)) {}

void ReleasesPageUpdater::start() {
    if (started_.exchange(true))
        return;
    logger_.info("updater started (version: %{public}s)", currentVersion_);
}

void ReleasesPageUpdater::checkForUpdates() {
    start();
    logger_.info("check for updates");
    urlOpener_->open(releasesPage_);
}

} // namespace mirevale::platform
