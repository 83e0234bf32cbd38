#include "core/accounts/AccountStoreError.hpp"

namespace mirevale {

AccountStoreError::AccountStoreError(Kind kind, std::optional<AnyError> cause,
                                     QList<DecodingError> entries)
    : kind_(kind)
    , cause_(std::move(cause))
    , entries_(std::move(entries)) {}

AccountStoreError AccountStoreError::itemUnreadable(AnyError cause) {
    return AccountStoreError(Kind::itemUnreadable, std::move(cause), {});
}

AccountStoreError AccountStoreError::entriesUnreadable(QList<DecodingError> entries) {
    return AccountStoreError(Kind::entriesUnreadable, std::nullopt, std::move(entries));
}

QString AccountStoreError::description() const {
    if (kind_ == Kind::itemUnreadable)
        return QStringLiteral("stored accounts unreadable: ") + cause_->description();
    QStringList reasons;
    for (const DecodingError& entry : entries_)
        reasons.append(entry.description());
    return QStringLiteral("%1 stored account entries unreadable, kept as stored: %2")
        .arg(entries_.size())
        .arg(reasons.join(QStringLiteral("; ")));
}

} // namespace mirevale
