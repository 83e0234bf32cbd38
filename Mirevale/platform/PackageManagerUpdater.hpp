#pragma once

#include "core/Logger.hpp"
#include "core/Updater.hpp"

#include <atomic>

namespace mirevale::platform {

// The updater of a packaged desktop application: new versions come through
// the system's package manager, so it never downloads or runs anything; a
// check tells the user the installed version and where updates come from.
class PackageManagerUpdater final : public Updater {
public:
    PackageManagerUpdater(QString currentVersion, Logger logger);

    void start() override;
    bool isStarted() const override { return started_.load(); }
    QString checkForUpdates() override;

    const QString& currentVersion() const { return currentVersion_; }

private:
    QString currentVersion_;
    Logger logger_;
    std::atomic<bool> started_{false};
};

} // namespace mirevale::platform
