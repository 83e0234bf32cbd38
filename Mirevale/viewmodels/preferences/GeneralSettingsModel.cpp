#include "viewmodels/preferences/GeneralSettingsModel.hpp"

namespace mirevale {

GeneralSettingsModel::GeneralSettingsModel(std::shared_ptr<LaunchAtLogin> launchAtLogin,
                                           Logger logger, QObject* parent)
    : QObject(parent)
    , launchAtLogin_(std::move(launchAtLogin))
    , logger_(std::move(logger)) {}

bool GeneralSettingsModel::launchAtLogin() const {
    return launchAtLogin_->isEnabled();
}

void GeneralSettingsModel::setLaunchAtLogin(bool enabled) {
    if (const auto error = launchAtLogin_->setEnabled(enabled))
        logger_.error("failed to change launch at login: %{public}s", *error);
    // Also after a failure: a switch the user flipped shows the real state again.
    emit launchAtLoginChanged();
}

void GeneralSettingsModel::refresh() {
    emit launchAtLoginChanged();
}

} // namespace mirevale
