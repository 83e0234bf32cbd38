#pragma once

#include "core/accounts/KeychainWrapper.hpp"

#include <QString>
#include <functional>

namespace QKeychain {
class Job;
}

namespace mirevale::platform {

// The keychain through QtKeychain: the Secret Service on Linux, with the
// plain-text fallback off. Each call runs its job on the keychain thread and
// blocks the caller until the job has finished; the caller's own event loop
// does not run meanwhile, so no queued task can slip into the middle of a save.
// Termination ends the wait (KeychainJobThread::interrupt): the call then
// fails with "the program is ending".
//
// The value is written as text: the Secret Service keeps it as the UTF-8 text
// itself, and reading gives back exactly those bytes. Every write uses the same
// form, so a write always replaces the one item that a read finds.
//
// A read or a removal that finds no item while the keyring holds it locked
// fails with "the keyring is locked", so a locked keyring never passes for an
// empty one.
class QtKeychainWrapper final : public KeychainWrapper {
public:
    explicit QtKeychainWrapper(QString serviceName);

    const QString& serviceName() const { return serviceName_; }

    std::optional<KeychainError> set(const QByteArray& data, const QString& key) override;
    std::optional<KeychainError> remove(const QString& key) override;
    Expected<std::optional<QByteArray>, KeychainError> data(const QString& key) override;

private:
    struct Outcome {
        qint32 status = KeychainError::successStatus;
        QString message;
        QByteArray data;
    };
    // Makes the job on the keychain thread (with the service, the key and the
    // fallback off), runs it there and waits for its end.
    Outcome run(const QString& key,
                const std::function<QKeychain::Job*(const QString& service)>& makeJob) const;
    Expected<std::optional<QByteArray>, KeychainError> read(const QString& key,
                                                            const QString& operation) const;
    // QtKeychain answers "not found" for a locked item too (once the unlock
    // prompt is dismissed): nothing only when the Secret Service has no item
    // under the key either, else the error that stands for the read.
    std::optional<KeychainError> confirmMissing(const QString& key, const QString& operation) const;

    QString serviceName_;
};

} // namespace mirevale::platform
