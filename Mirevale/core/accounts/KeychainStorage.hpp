#pragma once

#include "core/accounts/KeychainError.hpp"
#include "core/accounts/KeychainWrapper.hpp"
#include "core/accounts/StoredAccounts.hpp"
#include "core/model/Account.hpp"
#include "core/support/AnyError.hpp"
#include "mirevale/Expected.hpp"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace mirevale {

// The list of accounts as one keychain item: the UTF-8 JSON array of the
// account entries, under the storage key.
class KeychainStorage {
public:
    static inline const QString accountsStorageKey = QStringLiteral("provider-accounts");

    KeychainStorage(std::shared_ptr<KeychainWrapper> keychainWrapper, QString storageKey);

    const QString& storageKey() const { return storageKey_; }

    // Writes the whole list over the item in one write: a failed save leaves
    // the item that was there.
    [[nodiscard]] std::optional<KeychainError> save(const StoredAccounts& accounts);
    // The stored entries, or nothing when there is no item. The error is a
    // KeychainError when the item could not be read, a DecodingError when it
    // was read but is not a JSON list. Entries that are not accounts are no
    // error: they come back as they are stored.
    Expected<std::optional<StoredAccounts>, AnyError> load();
    // Removes the item; a missing item is not an error.
    [[nodiscard]] std::optional<KeychainError> remove();

private:
    std::shared_ptr<KeychainWrapper> keychainWrapper_;
    QString storageKey_;
};

} // namespace mirevale
