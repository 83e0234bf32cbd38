#include "core/accounts/KeychainError.hpp"

#include "core/support/DisplayText.hpp"

namespace mirevale {

KeychainError::KeychainError(Kind kind, QString operation, qint32 status, QString msg)
    : kind_(kind)
    , operation_(std::move(operation))
    , status_(status)
    , msg_(std::move(msg)) {}

KeychainError KeychainError::userCancelled(QString operation) {
    return KeychainError(Kind::userCancelled, std::move(operation), userCancelledStatus, {});
}

KeychainError KeychainError::itemNotFound(QString operation) {
    return KeychainError(Kind::itemNotFound, std::move(operation), itemNotFoundStatus, {});
}

KeychainError KeychainError::otherError(QString operation, qint32 status, QString msg) {
    return KeychainError(Kind::otherError, std::move(operation), status, std::move(msg));
}

std::optional<KeychainError> KeychainError::fromStatus(const QString& operation, qint32 status,
                                                       const QString& msg) {
    switch (status) {
    case successStatus:
        return std::nullopt;
    case itemNotFoundStatus:
        return itemNotFound(operation);
    case userCancelledStatus:
        return userCancelled(operation);
    default:
        return otherError(operation, status, msg);
    }
}

QString KeychainError::description() const {
    switch (kind_) {
    case Kind::userCancelled:
        return QStringLiteral("keychain %1: the user cancelled").arg(operation_);
    case Kind::itemNotFound:
        return QStringLiteral("keychain %1: no such item").arg(operation_);
    case Kind::otherError:
        break;
    }
    // The keychain service's text may be of any length and hold line breaks.
    const QString text = msg_.isEmpty() ? QStringLiteral("no message for this status")
                                        : DisplayText::line(msg_, DisplayText::textLength);
    return QStringLiteral("keychain %1 failed (status %2): %3")
        .arg(operation_)
        .arg(status_)
        .arg(text);
}

} // namespace mirevale
