#pragma once

#include "core/json/DecodingError.hpp"
#include "mirevale/Expected.hpp"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <optional>

namespace mirevale {

// Strict reading of one JSON object: a required key must be there with a value
// of the right kind; an optional one may be missing or null, both read as
// absent. Unknown keys are ignored. Errors name the path, never a value.
class JsonObjectReader {
public:
    static Expected<JsonObjectReader, DecodingError> from(const QJsonValue& value, QString path);

    const QString& path() const { return path_; }
    QString pathOf(const QString& key) const;

    Expected<QString, DecodingError> string(const QString& key) const;
    Expected<bool, DecodingError> boolean(const QString& key) const;
    Expected<qint64, DecodingError> integer(const QString& key) const;
    // The value under the key; nothing when it is missing or null.
    std::optional<QJsonValue> optionalValue(const QString& key) const;
    Expected<std::optional<QString>, DecodingError> optionalString(const QString& key) const;
    Expected<std::optional<QJsonArray>, DecodingError> optionalArray(const QString& key) const;
    Expected<std::optional<JsonObjectReader>, DecodingError>
    optionalObject(const QString& key) const;

    // Reads each element with `read(value, path)`; the first failure fails the whole list.
    template <class T, class Read>
    static Expected<QList<T>, DecodingError> readArray(const QJsonArray& array, const QString& path,
                                                       Read read) {
        QList<T> items;
        items.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto item = read(array.at(i), path + u'[' + QString::number(i) + u']');
            if (!item)
                return std::move(item).error();
            items.append(std::move(item).value());
        }
        return items;
    }

private:
    JsonObjectReader(QJsonObject object, QString path);
    Expected<QJsonValue, DecodingError> required(const QString& key) const;

    QJsonObject object_;
    QString path_;
};

} // namespace mirevale
