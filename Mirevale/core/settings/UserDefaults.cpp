#include "core/settings/UserDefaults.hpp"

#include <cmath>
#include <limits>

namespace mirevale {

void UserDefaults::removeAllValues() {
    const QStringList keys = allKeys();
    for (const QString& key : keys)
        removeObject(key);
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    return toBoolean(object(key));
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
    return toInteger(object(key));
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
    return toStringArray(object(key));
}

std::optional<bool> UserDefaults::toBoolean(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"yes" || text == u"1")
            return true;
        if (text == u"false" || text == u"no" || text == u"0")
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> UserDefaults::toInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> UserDefaults::toStringArray(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        return QStringList{value.toString()};
    case QMetaType::QVariantList: {
        QStringList texts;
        for (const QVariant& element : value.toList()) {
            if (element.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(element.toString());
        }
        return texts;
    }
    default:
        return std::nullopt;
    }
}

} // namespace mirevale
