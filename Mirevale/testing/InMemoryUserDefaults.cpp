#include "testing/InMemoryUserDefaults.hpp"

namespace mirevale::testing {

QVariant InMemoryUserDefaults::object(const QString& key) const {
    const std::lock_guard lock(mutex_);
    return values_.value(key);
}

void InMemoryUserDefaults::set(const QString& key, const QVariant& value) {
    const std::lock_guard lock(mutex_);
    values_.insert(key, value);
}

void InMemoryUserDefaults::removeObject(const QString& key) {
    const std::lock_guard lock(mutex_);
    values_.remove(key);
}

QStringList InMemoryUserDefaults::allKeys() const {
    const std::lock_guard lock(mutex_);
    QStringList keys = values_.keys();
    keys.sort();
    return keys;
}

} // namespace mirevale::testing
