#pragma once

#include "core/json/DecodingError.hpp"
#include "core/model/Account.hpp"
#include "mirevale/Expected.hpp"

#include <QByteArray>
#include <QList>
#include <QUuid>

namespace mirevale {

// The accounts item as it is stored: a JSON array of account entries. An entry
// that cannot be read as an account (another provider, a bad address, a
// missing key, from a later version or edited by hand) is kept byte for byte
// in its place, and so is every entry that was read, so a save writes back all
// that it did not change. Only accounts added since the read are written anew.
class StoredAccounts {
public:
    StoredAccounts() = default;
    explicit StoredAccounts(const QList<Account>& accounts);

    // Fails only when the text is not one JSON array: nothing of it could be
    // kept in its place then.
    static Expected<StoredAccounts, DecodingError> fromJson(const QByteArray& json);
    // The entries in their order, joined into one array.
    QByteArray toJson() const;

    // The entries that are accounts, in item order.
    QList<Account> accounts() const;
    // Why each entry that is not an account could not be read, in item order.
    QList<DecodingError> unreadableEntries() const;

    // A new account after the last entry.
    void append(const Account& account);
    // Removes the first account with the id; false when there is none.
    bool removeFirst(const QUuid& id);

private:
    struct Entry {
        QByteArray json;
        // The account, or why the entry is not one.
        Expected<Account, DecodingError> read;
    };

    QList<Entry> entries_;
};

} // namespace mirevale
