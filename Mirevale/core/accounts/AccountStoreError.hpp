#pragma once

#include "core/json/DecodingError.hpp"
#include "core/support/AnyError.hpp"

#include <QList>
#include <QString>
#include <optional>

namespace mirevale {

// Why the store could not read every stored account. Either the item could not
// be read at all (the keychain refused it, or it is not a list of accounts):
// then no stored account is known and nothing is written over the item. Or the
// item was read but some of its entries are not accounts: those are kept as
// they are stored, and every other account is used.
class AccountStoreError {
public:
    enum class Kind { itemUnreadable, entriesUnreadable };

    // The cause is a KeychainError, or a DecodingError of the whole item.
    static AccountStoreError itemUnreadable(AnyError cause);
    static AccountStoreError entriesUnreadable(QList<DecodingError> entries);

    Kind kind() const { return kind_; }
    // What kept the item from being read (itemUnreadable only).
    const std::optional<AnyError>& cause() const { return cause_; }
    // Why each unreadable entry could not be read (entriesUnreadable only).
    const QList<DecodingError>& entries() const { return entries_; }

    // For logs: the causes' own descriptions, which name places, never values.
    QString description() const;

private:
    AccountStoreError(Kind kind, std::optional<AnyError> cause, QList<DecodingError> entries);

    Kind kind_;
    std::optional<AnyError> cause_;
    QList<DecodingError> entries_;
};

} // namespace mirevale
