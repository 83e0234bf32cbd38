#pragma once

#include "core/accounts/KeychainError.hpp"
#include "mirevale/Expected.hpp"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mirevale {

// One generic-password item per key, under the application's service name.
// Every call blocks until the keychain has answered (an implementation may end
// the wait with an error when the program is ending).
class KeychainWrapper {
public:
    virtual ~KeychainWrapper() = default;

    // Stores the data under the key, replacing an existing item in one write,
    // so a failure leaves the old item as it was. Errors carry operation "add".
    [[nodiscard]] virtual std::optional<KeychainError> set(const QByteArray& data,
                                                           const QString& key) = 0;
    // Removes the item; itemNotFound when there is none. Operation "delete".
    // An item the keychain holds but will not give out (a locked keyring) is
    // an error of these calls, never a missing item.
    [[nodiscard]] virtual std::optional<KeychainError> remove(const QString& key) = 0;
    // The item's data, or nothing when there is no item. Operation "get".
    virtual Expected<std::optional<QByteArray>, KeychainError> data(const QString& key) = 0;
};

} // namespace mirevale
