#include "core/provider/ResponseError.hpp"

#include "core/json/JsonObjectReader.hpp"

namespace mirevale {
namespace {

const QString redacted = QStringLiteral("<redacted>");

QString withoutTokens(QString text, const QList<Account>& accounts) {
    for (const Account& account : accounts)
        if (!account.token.isEmpty())
            text.replace(account.token, redacted);
    return text;
}

} // namespace

std::optional<ResponseError::ErrorCode> ResponseError::errorCode(qint64 number) {
    switch (number) {
    case 101:
        return ErrorCode::unauthorized;
    case 102:
        return ErrorCode::unexpectedResponse;
    case 103:
        return ErrorCode::invalidURL;
    case 0:
        return ErrorCode::internalError;
    default:
        return std::nullopt;
    }
}

Expected<ResponseError, DecodingError> ResponseError::fromJson(const QJsonValue& value,
                                                               const QString& path) {
    auto reader = JsonObjectReader::from(value, path);
    if (!reader)
        return std::move(reader).error();
    auto message = reader->string(QStringLiteral("message"));
    if (!message)
        return std::move(message).error();
    auto number = reader->integer(QStringLiteral("code"));
    if (!number)
        return std::move(number).error();
    const auto code = errorCode(*number);
    if (!code)
        return DecodingError(reader->pathOf(QStringLiteral("code")),
                             QStringLiteral("not a known error code"));
    auto accountID = reader->string(QStringLiteral("accountID"));
    if (!accountID)
        return std::move(accountID).error();
    return ResponseError{std::move(message).value(), *code, std::move(accountID).value()};
}

MirevaleAPIError ResponseError::apiError(const QList<Account>& accounts) const {
    std::optional<Account> account;
    if (!accountID.isEmpty()) {
        for (const Account& candidate : accounts) {
            if (candidate.idText() == accountID) {
                account = candidate;
                break;
            }
        }
    }
    switch (code) {
    case ErrorCode::unauthorized:
        return MirevaleAPIError::unauthorized(std::move(account));
    case ErrorCode::unexpectedResponse:
        return MirevaleAPIError::unexpectedResponse(std::move(account),
                                                    withoutTokens(message, accounts));
    case ErrorCode::invalidURL:
        return MirevaleAPIError::invalidURL(std::move(account));
    case ErrorCode::internalError:
        break;
    }
    return MirevaleAPIError::internalError(withoutTokens(message, accounts), std::move(account));
}

} // namespace mirevale
