#include "testing/InMemoryKeychain.hpp"

#include "core/accounts/KeychainStorage.hpp"

#include <stdexcept>

namespace mirevale::testing {

std::optional<InMemoryKeychain::Scripted> InMemoryKeychain::takeScripted(Operation operation) {
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        if (it->operation == operation) {
            Scripted answer = *it;
            scripted_.erase(it);
            return answer;
        }
    }
    return std::nullopt;
}

std::optional<KeychainError> InMemoryKeychain::scriptedError(Operation operation,
                                                             const QString& name) {
    const auto scripted = takeScripted(operation);
    if (!scripted)
        return std::nullopt;
    return KeychainError::fromStatus(name, scripted->status, scripted->msg);
}

std::optional<KeychainError> InMemoryKeychain::set(const QByteArray& data, const QString& key) {
    const std::lock_guard lock(mutex_);
    calls_.append(QStringLiteral("add ") + key);
    if (auto error = scriptedError(Operation::add, QStringLiteral("add")))
        return error;
    items_.insert(key, data);
    return std::nullopt;
}

std::optional<KeychainError> InMemoryKeychain::remove(const QString& key) {
    const std::lock_guard lock(mutex_);
    calls_.append(QStringLiteral("delete ") + key);
    if (auto error = scriptedError(Operation::remove, QStringLiteral("delete")))
        return error;
    if (!items_.remove(key))
        return KeychainError::itemNotFound(QStringLiteral("delete"));
    return std::nullopt;
}

Expected<std::optional<QByteArray>, KeychainError> InMemoryKeychain::data(const QString& key) {
    const std::lock_guard lock(mutex_);
    calls_.append(QStringLiteral("get ") + key);
    if (auto error = scriptedError(Operation::get, QStringLiteral("get"))) {
        // A missing item is not an error for a read, as with the real keychain.
        if (error->kind() == KeychainError::Kind::itemNotFound)
            return std::optional<QByteArray>();
        return *std::move(error);
    }
    const auto it = items_.constFind(key);
    if (it == items_.constEnd())
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(*it);
}

void InMemoryKeychain::scriptStatus(Operation operation, qint32 status, const QString& msg) {
    const std::lock_guard lock(mutex_);
    scripted_.push_back({operation, status, msg});
}

std::optional<QByteArray> InMemoryKeychain::item(const QString& key) const {
    const std::lock_guard lock(mutex_);
    const auto it = items_.constFind(key);
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

void InMemoryKeychain::setItem(const QString& key, const QByteArray& data) {
    const std::lock_guard lock(mutex_);
    items_.insert(key, data);
}

QList<Account> InMemoryKeychain::storedAccounts() const {
    const auto data = item(KeychainStorage::accountsStorageKey);
    if (!data)
        return {};
    auto accounts = Account::listFromJson(*data);
    if (!accounts)
        throw std::runtime_error("the stored accounts do not decode");
    return std::move(accounts).value();
}

QStringList InMemoryKeychain::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

void InMemoryKeychain::clearCalls() {
    const std::lock_guard lock(mutex_);
    calls_.clear();
}

} // namespace mirevale::testing
