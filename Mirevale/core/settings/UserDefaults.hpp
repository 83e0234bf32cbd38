#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace mirevale {

// The user's standing preferences, one value per key, written through at once.
// A settings file keeps no value types (a boolean comes back as "true", a list
// of one text as that text), so the typed readers accept those forms too.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The stored value; an invalid QVariant when the key is missing.
    virtual QVariant object(const QString& key) const = 0;
    virtual void set(const QString& key, const QVariant& value) = 0;
    virtual void removeObject(const QString& key) = 0;
    virtual QStringList allKeys() const = 0;

    // Removes every key, so the application starts over as on its first launch.
    void removeAllValues();

    // Nothing when the key is missing or its value is not a Boolean.
    std::optional<bool> boolean(const QString& key) const;
    // Nothing when the key is missing or its value is not a whole number.
    std::optional<qint64> integer(const QString& key) const;
    // Nothing when the key is missing or its value is not a list of texts.
    std::optional<QStringList> stringArray(const QString& key) const;

    // The readers' rules on their own, for any stored value.
    static std::optional<bool> toBoolean(const QVariant& value);
    static std::optional<qint64> toInteger(const QVariant& value);
    static std::optional<QStringList> toStringArray(const QVariant& value);
};

} // namespace mirevale
