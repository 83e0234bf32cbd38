#include "platform/PackageManagerUpdater.hpp"

namespace mirevale::platform {

PackageManagerUpdater::PackageManagerUpdater(QString currentVersion, Logger logger)
    : currentVersion_(std::move(currentVersion))
    , logger_(std::move(logger)) {}

void PackageManagerUpdater::start() {
    if (started_.exchange(true))
        return;
    logger_.info("updater started (version: %{public}s)", currentVersion_);
}

QString PackageManagerUpdater::checkForUpdates() {
    start();
    logger_.info("check for updates");
    return QStringLiteral("Mirevale %1 is installed. New versions come through your system's "
                          "package manager.")
        .arg(currentVersion_);
}

} // namespace mirevale::platform
