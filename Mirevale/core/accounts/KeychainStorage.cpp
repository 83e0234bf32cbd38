#include "core/accounts/KeychainStorage.hpp"

namespace mirevale {

KeychainStorage::KeychainStorage(std::shared_ptr<KeychainWrapper> keychainWrapper,
                                 QString storageKey)
    : keychainWrapper_(std::move(keychainWrapper))
    , storageKey_(std::move(storageKey)) {}

std::optional<KeychainError> KeychainStorage::save(const StoredAccounts& accounts) {
    return keychainWrapper_->set(accounts.toJson(), storageKey_);
}

Expected<std::optional<StoredAccounts>, AnyError> KeychainStorage::load() {
    auto data = keychainWrapper_->data(storageKey_);
    if (!data)
        return AnyError(std::move(data).error());
    if (!data->has_value())
        return std::optional<StoredAccounts>();
    auto accounts = StoredAccounts::fromJson(**data);
    if (!accounts)
        return AnyError(std::move(accounts).error());
    return std::optional<StoredAccounts>(std::move(accounts).value());
}

std::optional<KeychainError> KeychainStorage::remove() {
    auto error = keychainWrapper_->remove(storageKey_);
    if (error && error->kind() == KeychainError::Kind::itemNotFound)
        return std::nullopt;
    return error;
}

} // namespace mirevale
