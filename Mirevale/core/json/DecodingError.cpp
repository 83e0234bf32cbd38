#include "core/json/DecodingError.hpp"

namespace mirevale {

DecodingError::DecodingError(QString path, QString reason)
    : path_(std::move(path))
    , reason_(std::move(reason)) {}

QString DecodingError::description() const {
    if (path_.isEmpty())
        return QStringLiteral("cannot read the document: ") + reason_;
    return QStringLiteral("cannot read the document at ") + path_ + QStringLiteral(": ") + reason_;
}

} // namespace mirevale
