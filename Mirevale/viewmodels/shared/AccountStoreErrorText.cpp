#include "viewmodels/shared/AccountStoreErrorText.hpp"

#include "core/accounts/KeychainError.hpp"

#include <QCoreApplication>
#include <QStringList>

namespace mirevale {
namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("AccountStoreError", text);
}

QString itemText(const AnyError& cause) {
    if (const auto* keychain = cause.as<KeychainError>()) {
        if (keychain->kind() == KeychainError::Kind::userCancelled)
            return translated("Stored accounts could not be read: the keyring was not unlocked.");
        const QString reason =
            keychain->msg().isEmpty() ? keychain->description() : keychain->msg();
        return translated("Stored accounts could not be read from the keyring (%1).").arg(reason);
    }
    return translated("Stored accounts could not be read: the keyring item is not a list of "
                      "accounts. It is left unchanged.");
}

QString unreadableText(qsizetype count) {
    if (count == 1)
        return translated("One stored account could not be read. It is kept as stored.");
    return translated("%1 stored accounts could not be read. They are kept as stored.").arg(count);
}

QString repeatedText(qsizetype count) {
    if (count == 1)
        return translated("One stored account has the same id as an account before it and is "
                          "not loaded. It is kept as stored.");
    return translated("%1 stored accounts have the same id as an account before them and are "
                      "not loaded. They are kept as stored.")
        .arg(count);
}

} // namespace

QString accountStoreErrorText(const AccountStoreError& error) {
    if (error.kind() == AccountStoreError::Kind::itemUnreadable)
        return itemText(*error.cause());
    QStringList texts;
    if (const auto count = error.unreadableEntries().size())
        texts.append(unreadableText(count));
    if (const auto count = error.repeatedEntries().size())
        texts.append(repeatedText(count));
    return texts.join(u' ');
}

} // namespace mirevale
