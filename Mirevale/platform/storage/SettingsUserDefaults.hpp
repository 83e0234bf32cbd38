#pragma once

#include "core/settings/UserDefaults.hpp"

#include <QSettings>
#include <memory>
#include <mutex>

namespace mirevale::platform {

// User defaults over QSettings. The standard instance is the user's settings
// file named after the application id; tests pass a file of their own.
class SettingsUserDefaults final : public UserDefaults {
public:
    // ~/.config/app.mirevale.Mirevale.conf (the native format on Linux).
    static std::unique_ptr<SettingsUserDefaults> standard();
    explicit SettingsUserDefaults(const QString& filePath);

    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    QStringList allKeys() const override;

private:
    struct Standard {};
    explicit SettingsUserDefaults(Standard);

    // One QSettings object is not safe to share between threads; the loads use
    // the defaults from the background pool while the main thread writes.
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace mirevale::platform
