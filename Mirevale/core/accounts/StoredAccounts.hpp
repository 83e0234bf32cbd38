#pragma once

#include "core/json/DecodingError.hpp"
#include "core/model/Account.hpp"
#include "mirevale/Expected.hpp"

#include <QByteArray>
#include <QList>

namespace mirevale {

// The accounts item as it is stored: a JSON array of account entries. An entry
// that cannot be read as an account (another provider, a bad address, a
// missing key, from a later version or edited by hand) is kept byte for byte
// in its place, and so is every entry that was read, so a save writes back all
// that it did not change. Only accounts added since the read are written anew.
//
// Ids name accounts, so only the first entry with an id is loaded; a later
// entry with the same id (in either letter case, as a hand edit or a copied
// item may leave) is a repeat: listed, kept as stored, never loaded, and
// removed only by its own key.
class StoredAccounts {
public:
    // Names one entry for as long as the process runs, whatever is removed
    // before it: what a list row selects and removes.
    using EntryKey = int;

    // One entry that is an account, as the accounts tab lists it.
    struct AccountEntry {
        EntryKey key;
        Account account;
        // False for a repeat of an earlier entry's id.
        bool loaded;
    };

    StoredAccounts() = default;
    explicit StoredAccounts(const QList<Account>& accounts);

    // Fails only when the text is not one JSON array: nothing of it could be
    // kept in its place then.
    static Expected<StoredAccounts, DecodingError> fromJson(const QByteArray& json);
    // The entries in their order, joined into one array.
    QByteArray toJson() const;

    // The accounts that are loaded: the first entry of each id, in item order.
    QList<Account> accounts() const;
    // Every entry that is an account, loaded or a repeat, in item order.
    QList<AccountEntry> accountEntries() const;
    // Why each entry that is not an account could not be read, in item order.
    QList<DecodingError> unreadableEntries() const;
    // The entries that repeat an earlier entry's id, each naming that entry,
    // in item order.
    QList<DecodingError> repeatedEntries() const;

    // Gives the entries new keys from `first` on, so that the keys of a new
    // read never name an entry of an earlier one.
    void keyEntriesFrom(EntryKey first);
    // The key the next entry gets.
    EntryKey nextKey() const { return nextKey_; }

    // A new account after the last entry.
    void append(const Account& account);
    // Removes the entry with the key; false when there is none.
    bool removeEntry(EntryKey key);

private:
    struct Entry {
        EntryKey key;
        QByteArray json;
        // The account, or why the entry is not one.
        Expected<Account, DecodingError> read;
    };

    // For each entry, the position of the first account entry with its id:
    // its own position when it is loaded, an earlier one for a repeat, -1
    // when it is not an account.
    QList<qsizetype> firstOfEachId() const;

    QList<Entry> entries_;
    EntryKey nextKey_ = 0;
};

} // namespace mirevale
