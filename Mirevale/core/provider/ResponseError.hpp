#pragma once

#include "core/json/DecodingError.hpp"
#include "core/model/Account.hpp"
#include "core/provider/MirevaleAPIError.hpp"
#include "mirevale/Expected.hpp"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace mirevale {

// One error object of a library answer.
struct ResponseError {
    enum class ErrorCode {
        unauthorized = 101,
        unexpectedResponse = 102,
        invalidURL = 103,
        internalError = 0
    };

    QString message;
    ErrorCode code;
    QString accountID;

    static std::optional<ErrorCode> errorCode(qint64 number);

    // "message", "code" and "accountID" all required; an unknown code makes
    // the object unreadable.
    static Expected<ResponseError, DecodingError> fromJson(const QJsonValue& value,
                                                           const QString& path);

    // The error with the request's account it names (by upper-case id text,
    // exactly), if any. A provider may echo a request back into its message, so
    // any of the request's tokens found there is blotted out.
    MirevaleAPIError apiError(const QList<Account>& accounts) const;

    bool operator==(const ResponseError&) const = default;
};

} // namespace mirevale
