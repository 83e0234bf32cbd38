#include "core/settings/UserSettings.hpp"

namespace mirevale {

UserSettings::UserSettings(std::shared_ptr<UserDefaults> userDefaults)
    : userDefaults_(std::move(userDefaults)) {}

bool UserSettings::hasAgreedWithEULA() const {
    return userDefaults_->boolean(hasAgreedWithEULAKey).value_or(false);
}

void UserSettings::setHasAgreedWithEULA(bool agreed) {
    userDefaults_->set(hasAgreedWithEULAKey, agreed);
}

qint64 UserSettings::searchPanelStateExpirationInSeconds() const {
    const auto seconds = userDefaults_->integer(searchPanelStateExpirationInSecondsKey);
    if (!seconds || *seconds <= 0)
        return defaultSearchPanelStateExpirationInSeconds;
    return *seconds;
}

} // namespace mirevale
