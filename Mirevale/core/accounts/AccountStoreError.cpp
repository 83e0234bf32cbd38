#include "core/accounts/AccountStoreError.hpp"

#include <QStringList>

namespace mirevale {
namespace {

QString joinedDescriptions(const QList<DecodingError>& errors) {
    QStringList reasons;
    for (const DecodingError& error : errors)
        reasons.append(error.description());
    return reasons.join(QStringLiteral("; "));
}

// "[2].id: the same id as entry [0]": the entry was read, so not "cannot read".
QString joinedPlaces(const QList<DecodingError>& errors) {
    QStringList places;
    for (const DecodingError& error : errors)
        places.append(error.path() + QStringLiteral(": ") + error.reason());
    return places.join(QStringLiteral("; "));
}

} // namespace

AccountStoreError::AccountStoreError(Kind kind, std::optional<AnyError> cause,
                                     QList<DecodingError> unreadable, QList<DecodingError> repeated)
    : kind_(kind)
    , cause_(std::move(cause))
    , unreadable_(std::move(unreadable))
    , repeated_(std::move(repeated)) {}

AccountStoreError AccountStoreError::itemUnreadable(AnyError cause) {
    return AccountStoreError(Kind::itemUnreadable, std::move(cause), {}, {});
}

AccountStoreError AccountStoreError::entriesNotLoaded(QList<DecodingError> unreadable,
                                                      QList<DecodingError> repeated) {
    return AccountStoreError(Kind::entriesNotLoaded, std::nullopt, std::move(unreadable),
                             std::move(repeated));
}

QString AccountStoreError::description() const {
    if (kind_ == Kind::itemUnreadable)
        return QStringLiteral("stored accounts unreadable: ") + cause_->description();
    QStringList parts;
    if (!unreadable_.isEmpty())
        parts.append(QStringLiteral("%1 stored account entries unreadable, kept as stored: %2")
                         .arg(unreadable_.size())
                         .arg(joinedDescriptions(unreadable_)));
    if (!repeated_.isEmpty())
        parts.append(
            QStringLiteral("%1 stored account entries repeat an earlier id, kept as stored, "
                           "not loaded: %2")
                .arg(repeated_.size())
                .arg(joinedPlaces(repeated_)));
    return parts.join(QStringLiteral("; "));
}

} // namespace mirevale
