#pragma once

#include "core/accounts/KeychainWrapper.hpp"
#include "core/model/Account.hpp"

#include <QHash>
#include <QList>
#include <QStringList>
#include <deque>
#include <mutex>

namespace mirevale::testing {

// A keychain in memory, for tests: items by key, a record of the calls, and
// statuses scripted per operation that answer instead of the items.
class InMemoryKeychain final : public KeychainWrapper {
public:
    enum class Operation { add, remove, get };

    std::optional<KeychainError> set(const QByteArray& data, const QString& key) override;
    std::optional<KeychainError> remove(const QString& key) override;
    Expected<std::optional<QByteArray>, KeychainError> data(const QString& key) override;

    // The next call of the operation answers with this status (mapped as the
    // real keychain's would be) and leaves the items alone; a scripted success
    // lets the call through. Scripted statuses of one operation answer in the
    // order they were given.
    void scriptStatus(Operation operation, qint32 status, const QString& msg = {});

    std::optional<QByteArray> item(const QString& key) const;
    void setItem(const QString& key, const QByteArray& data);
    // The accounts the account store keeps under its key, as it wrote them;
    // none without the item. An item that does not decode throws
    // std::runtime_error, which fails the test that reads it.
    QList<Account> storedAccounts() const;

    // "add <key>", "delete <key>", "get <key>", in call order.
    QStringList calls() const;
    void clearCalls();

private:
    struct Scripted {
        Operation operation;
        qint32 status;
        QString msg;
    };
    // Takes the next scripted answer of the operation, if any. Needs mutex_.
    std::optional<Scripted> takeScripted(Operation operation);
    // The error of the next scripted answer; nothing when none is scripted or
    // it is a success, so the call goes on to the items. Needs mutex_.
    std::optional<KeychainError> scriptedError(Operation operation, const QString& name);

    mutable std::mutex mutex_;
    QHash<QString, QByteArray> items_;
    std::deque<Scripted> scripted_;
    QStringList calls_;
};

} // namespace mirevale::testing
