// Stores the accounts a benchmark's program reads at start-up in the keyring
// of the session bus, as adding them in the preferences would: one GitHub
// account per base address given. Prints nothing but an error; the token is
// a throw-away one that the loopback server takes.
// Usage: mirevale_seed_accounts TOKEN BASE_URL...
#include "core/accounts/KeychainStorage.hpp"
#include "core/support/ApplicationId.hpp"
#include "platform/storage/QtKeychainWrapper.hpp"

#include <QCoreApplication>
#include <QTextStream>

using namespace mirevale;

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        QTextStream(stderr) << "usage: mirevale_seed_accounts TOKEN BASE_URL...\n";
        return 2;
    }
    QList<Account> accounts;
    for (const QString& url : arguments.mid(2))
        accounts.append(
            Account(Account::Provider::github, QUrl(url), QStringLiteral("ana"), arguments[1]));
    KeychainStorage storage(
        std::make_shared<platform::QtKeychainWrapper>(QString::fromLatin1(applicationId)),
        KeychainStorage::accountsStorageKey);
    if (const auto error = storage.save(StoredAccounts(accounts))) {
        QTextStream(stderr) << "cannot store the accounts: " << error->description() << '\n';
        return 1;
    }
    return 0;
}
