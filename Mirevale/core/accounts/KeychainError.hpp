#pragma once

#include <QString>
#include <optional>

namespace mirevale {

// A failed keychain operation. `operation` is "add", "delete" or "get". The
// message is the keychain service's own text; it never holds the stored value.
class KeychainError {
public:
    enum class Kind { userCancelled, itemNotFound, otherError };

    // The status codes of the keychain layer (QtKeychain's error codes).
    static constexpr qint32 successStatus = 0;
    static constexpr qint32 itemNotFoundStatus = 1;
    static constexpr qint32 userCancelledStatus = 3;

    static KeychainError userCancelled(QString operation);
    static KeychainError itemNotFound(QString operation);
    static KeychainError otherError(QString operation, qint32 status, QString msg);

    // Nothing for success; the user's refusal, a missing item, or any other
    // failure with its status and message.
    static std::optional<KeychainError> fromStatus(const QString& operation, qint32 status,
                                                   const QString& msg);

    Kind kind() const { return kind_; }
    const QString& operation() const { return operation_; }
    // Only meaningful for otherError.
    qint32 status() const { return status_; }
    const QString& msg() const { return msg_; }

    // For logs: the operation, the status and the message as DisplayText
    // shows texts.
    QString description() const;

    bool operator==(const KeychainError&) const = default;

private:
    KeychainError(Kind kind, QString operation, qint32 status, QString msg);

    Kind kind_;
    QString operation_;
    qint32 status_;
    QString msg_;
};

} // namespace mirevale
