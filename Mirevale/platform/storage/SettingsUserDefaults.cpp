#include "platform/storage/SettingsUserDefaults.hpp"

#include "core/support/ApplicationId.hpp"

namespace mirevale::platform {

std::unique_ptr<SettingsUserDefaults> SettingsUserDefaults::standard() {
    return std::unique_ptr<SettingsUserDefaults>(new SettingsUserDefaults(Standard{}));
}

SettingsUserDefaults::SettingsUserDefaults(Standard)
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QString::fromLatin1(applicationId))) {}

SettingsUserDefaults::SettingsUserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

QVariant SettingsUserDefaults::object(const QString& key) const {
    const std::lock_guard lock(mutex_);
    return settings_->value(key);
}

void SettingsUserDefaults::set(const QString& key, const QVariant& value) {
    if (key.isEmpty())
        return;
    const std::lock_guard lock(mutex_);
    settings_->setValue(key, value);
    settings_->sync(); // every change is on disk when it happens; nothing is saved at exit
}

void SettingsUserDefaults::removeObject(const QString& key) {
    if (key.isEmpty())
        return; // QSettings would take the empty key to mean every key
    const std::lock_guard lock(mutex_);
    settings_->remove(key);
    settings_->sync();
}

QStringList SettingsUserDefaults::allKeys() const {
    const std::lock_guard lock(mutex_);
    return settings_->allKeys();
}

} // namespace mirevale::platform
