#pragma once

#include "core/json/DecodingError.hpp"
#include "core/support/AnyError.hpp"

#include <QList>
#include <QString>
#include <optional>

namespace mirevale {

// Why the store could not load every stored account. Either the item could not
// be read at all (the keychain refused it, or it is not a list of accounts):
// then no stored account is known and nothing is written over the item. Or the
// item was read but some of its entries are not loaded: entries that are not
// accounts, and entries that repeat an earlier entry's id. Those are kept as
// they are stored, and every other account is used.
class AccountStoreError {
public:
    enum class Kind { itemUnreadable, entriesNotLoaded };

    // The cause is a KeychainError, or a DecodingError of the whole item.
    static AccountStoreError itemUnreadable(AnyError cause);
    static AccountStoreError entriesNotLoaded(QList<DecodingError> unreadable,
                                              QList<DecodingError> repeated = {});

    Kind kind() const { return kind_; }
    // What kept the item from being read (itemUnreadable only).
    const std::optional<AnyError>& cause() const { return cause_; }
    // Why each entry that is not an account could not be read (entriesNotLoaded only).
    const QList<DecodingError>& unreadableEntries() const { return unreadable_; }
    // Each entry that repeats an earlier entry's id (entriesNotLoaded only).
    const QList<DecodingError>& repeatedEntries() const { return repeated_; }

    // For logs: the causes' own descriptions, which name places, never values.
    QString description() const;

private:
    AccountStoreError(Kind kind, std::optional<AnyError> cause, QList<DecodingError> unreadable,
                      QList<DecodingError> repeated);

    Kind kind_;
    std::optional<AnyError> cause_;
    QList<DecodingError> unreadable_;
    QList<DecodingError> repeated_;
};

} // namespace mirevale
