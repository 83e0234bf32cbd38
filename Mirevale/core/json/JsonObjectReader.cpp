#include "core/json/JsonObjectReader.hpp"

#include <cmath>

namespace mirevale {

JsonObjectReader::JsonObjectReader(QJsonObject object, QString path)
    : object_(std::move(object))
    , path_(std::move(path)) {}

Expected<JsonObjectReader, DecodingError> JsonObjectReader::from(const QJsonValue& value,
                                                                 QString path) {
    if (!value.isObject())
        return DecodingError(path, QStringLiteral("expected an object"));
    return JsonObjectReader(value.toObject(), std::move(path));
}

QString JsonObjectReader::pathOf(const QString& key) const {
    return path_.isEmpty() ? key : path_ + u'.' + key;
}

Expected<QJsonValue, DecodingError> JsonObjectReader::required(const QString& key) const {
    const auto found = object_.constFind(key);
    if (found == object_.constEnd())
        return DecodingError(pathOf(key), QStringLiteral("key not found"));
    if (found->isNull())
        return DecodingError(pathOf(key), QStringLiteral("expected a value, found null"));
    return QJsonValue(*found);
}

Expected<QString, DecodingError> JsonObjectReader::string(const QString& key) const {
    auto value = required(key);
    if (!value)
        return std::move(value).error();
    if (!value->isString())
        return DecodingError(pathOf(key), QStringLiteral("expected a text"));
    return value->toString();
}

Expected<bool, DecodingError> JsonObjectReader::boolean(const QString& key) const {
    auto value = required(key);
    if (!value)
        return std::move(value).error();
    if (!value->isBool())
        return DecodingError(pathOf(key), QStringLiteral("expected a Boolean"));
    return value->toBool();
}

Expected<qint64, DecodingError> JsonObjectReader::integer(const QString& key) const {
    auto value = required(key);
    if (!value)
        return std::move(value).error();
    if (!value->isDouble())
        return DecodingError(pathOf(key), QStringLiteral("expected a number"));
    const double number = value->toDouble();
    // Exactly representable whole numbers only: 101.5 is no error code.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return DecodingError(pathOf(key), QStringLiteral("expected a whole number"));
    return qint64(number);
}

std::optional<QJsonValue> JsonObjectReader::optionalValue(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

Expected<std::optional<QString>, DecodingError>
JsonObjectReader::optionalString(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return DecodingError(pathOf(key), QStringLiteral("expected a text"));
    return std::optional<QString>(value.toString());
}

Expected<std::optional<QJsonArray>, DecodingError>
JsonObjectReader::optionalArray(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QJsonArray>();
    if (!value.isArray())
        return DecodingError(pathOf(key), QStringLiteral("expected a list"));
    return std::optional<QJsonArray>(value.toArray());
}

Expected<std::optional<JsonObjectReader>, DecodingError>
JsonObjectReader::optionalObject(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<JsonObjectReader>();
    if (!value.isObject())
        return DecodingError(pathOf(key), QStringLiteral("expected an object"));
    return std::optional<JsonObjectReader>(JsonObjectReader(value.toObject(), pathOf(key)));
}

} // namespace mirevale
