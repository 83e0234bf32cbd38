#pragma once

#include "core/settings/UserDefaults.hpp"

#include <memory>

namespace mirevale {

// The application's two settings in the user defaults.
class UserSettings {
public:
    static inline const QString hasAgreedWithEULAKey = QStringLiteral("hasAgreedWithEULA");
    static inline const QString searchPanelStateExpirationInSecondsKey =
        QStringLiteral("searchPanelStateExpirationInSeconds");
    static constexpr qint64 defaultSearchPanelStateExpirationInSeconds = 300;

    explicit UserSettings(std::shared_ptr<UserDefaults> userDefaults);

    // False when missing.
    bool hasAgreedWithEULA() const;
    void setHasAgreedWithEULA(bool agreed);
    // How long the hidden search panel keeps its query and tab; 300 when
    // missing, zero or negative. The application never writes it.
    qint64 searchPanelStateExpirationInSeconds() const;

    const std::shared_ptr<UserDefaults>& userDefaults() const { return userDefaults_; }

private:
    std::shared_ptr<UserDefaults> userDefaults_;
};

} // namespace mirevale
