#pragma once

#include "core/settings/UserDefaults.hpp"

#include <QHash>
#include <mutex>

namespace mirevale::testing {

// User defaults that live in memory and keep value types: for tests.
class InMemoryUserDefaults final : public UserDefaults {
public:
    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    QStringList allKeys() const override;

private:
    mutable std::mutex mutex_;
    QHash<QString, QVariant> values_;
};

} // namespace mirevale::testing
