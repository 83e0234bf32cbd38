// One step of the real-keyring test, run as its own process so that each step
// reads what an earlier process left in the keyring. Prints what went wrong,
// never an account's token.
#include "core/accounts/AccountStore.hpp"
#include "core/accounts/KeychainStorage.hpp"
#include "core/logging/Log.hpp"
#include "core/support/ApplicationId.hpp"
#include "platform/storage/QtKeychainWrapper.hpp"
#include "testing/CapturingLogSink.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace mirevale;

namespace {

Account makeAccount(int number) {
    // Text outside ASCII and a slash in the token check that the bytes come
    // back exactly as written.
    return Account(
        QUuid::fromString(
            QStringLiteral("{6f1c2d3e-0000-4000-8000-%1}").arg(number, 12, 10, QLatin1Char('0'))),
        Account::Provider::gitlab,
        QUrl(QStringLiteral("https://gitlab.example.test/api/v%1").arg(number)),
        QStringLiteral("Zoë-%1").arg(number), QStringLiteral("glpat-throwaway/%1-äß").arg(number));
}

QString ids(const QList<Account>& accounts) {
    QStringList list;
    for (const Account& account : accounts)
        list.append(account.idText());
    return list.join(u' ');
}

int fail(const QString& text) {
    QTextStream(stderr) << text << '\n';
    return 1;
}

const QString secretService = QStringLiteral("org.freedesktop.secrets");
const QString secretServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString lockedText = QStringLiteral("the keyring is locked");

QDBusMessage secretServiceCall(const QString& path, const QString& interface, const QString& method,
                               const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(secretService, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10'000);
}

// Unlocks the default collection with the daemon's password, as the login
// session would, without a prompt: gnome-keyring's own interface for it takes
// the password as a secret of a plain session opened on this connection.
QString unlockKeyring() {
    const QByteArray password = qgetenv("TEST_KEYRING_PASSWORD");
    if (password.isEmpty())
        return QStringLiteral("TEST_KEYRING_PASSWORD is not set");
    const QDBusMessage session =
        secretServiceCall(secretServicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                          QStringLiteral("OpenSession"),
                          {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2)
        return QStringLiteral("OpenSession: ") + session.errorMessage();
    const QDBusMessage alias =
        secretServiceCall(secretServicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                          QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return QStringLiteral("ReadAlias: ") + alias.errorMessage();

    QDBusArgument secret;
    secret.beginStructure();
    secret << qvariant_cast<QDBusObjectPath>(session.arguments().at(1)) << QByteArray() << password
           << QStringLiteral("text/plain");
    secret.endStructure();
    const QDBusMessage unlocked = secretServiceCall(
        secretServicePath,
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"),
        {alias.arguments().at(0), QVariant::fromValue(secret)});
    if (unlocked.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("UnlockWithMasterPassword: ") + unlocked.errorMessage();
    return {};
}

bool isLockedError(const std::optional<KeychainError>& error, const QString& operation) {
    return error && error->operation() == operation && error->msg() == lockedText;
}

class Check {
public:
    Check()
        : wrapper(std::make_shared<platform::QtKeychainWrapper>(QString::fromLatin1(applicationId)))
        , storage(std::make_shared<KeychainStorage>(wrapper, KeychainStorage::accountsStorageKey))
        , sink(std::make_shared<testing::CapturingLogSink>())
        , store(storage, Log::accounts(sink)) {}

    int loadStore() {
        store.load();
        for (const auto& entry : sink->entries()) {
            if (entry.level == LogLevel::error)
                return fail(QStringLiteral("load: ") + entry.message);
        }
        return 0;
    }

    std::shared_ptr<platform::QtKeychainWrapper> wrapper;
    std::shared_ptr<KeychainStorage> storage;
    std::shared_ptr<testing::CapturingLogSink> sink;
    AccountStore store;
};

int run(const QStringList& arguments) {
    if (arguments.isEmpty())
        return fail(QStringLiteral("usage: add N | remove N | expect N... | expect-none | clear | "
                                   "add-while-locked N STORED..."));
    const QString command = arguments.first();
    QList<int> numbers;
    for (const QString& argument : arguments.mid(1))
        numbers.append(argument.toInt());

    Check check;
    if (command == u"add") {
        if (const int status = check.loadStore())
            return status;
        if (const auto error = check.store.add(makeAccount(numbers.value(0))))
            return fail(QStringLiteral("add: ") + error->description());
        return 0;
    }
    if (command == u"remove") {
        if (const int status = check.loadStore())
            return status;
        check.store.remove(makeAccount(numbers.value(0)).id);
        for (const auto& entry : check.sink->entries()) {
            if (entry.level == LogLevel::error)
                return fail(QStringLiteral("remove: ") + entry.message);
        }
        return 0;
    }
    if (command == u"expect") {
        QList<Account> expected;
        for (const int number : numbers)
            expected.append(makeAccount(number));
        if (const int status = check.loadStore())
            return status;
        if (check.store.accounts() != expected)
            return fail(QStringLiteral("expected accounts %1, read %2")
                            .arg(ids(expected), ids(check.store.accounts())));
        const auto raw = check.wrapper->data(KeychainStorage::accountsStorageKey);
        if (!raw || !raw->has_value())
            return fail(QStringLiteral("the item cannot be read again"));
        if (**raw != Account::listToJson(expected))
            return fail(QStringLiteral("the stored bytes differ from the bytes written"));
        return 0;
    }
    if (command == u"expect-none") {
        const auto raw = check.wrapper->data(KeychainStorage::accountsStorageKey);
        if (!raw)
            return fail(QStringLiteral("read: ") + raw.error().description());
        if (raw->has_value())
            return fail(QStringLiteral("an item is still there"));
        const auto error = check.wrapper->remove(KeychainStorage::accountsStorageKey);
        if (!error || *error != KeychainError::itemNotFound(QStringLiteral("delete")))
            return fail(QStringLiteral("deleting a missing item did not report it missing"));
        if (const auto error = check.storage->remove())
            return fail(QStringLiteral("storage remove of a missing item: ") +
                        error->description());
        return 0;
    }
    // The keyring holds the STORED accounts and is locked. Nothing may count
    // as read or removed until it is unlocked; then adding N keeps them all.
    if (command == u"add-while-locked") {
        QList<Account> expected;
        for (const int number : numbers.mid(1))
            expected.append(makeAccount(number));
        const Account added = makeAccount(numbers.value(0));

        check.store.load();
        const auto entries = check.sink->entries();
        const bool loggedLocked =
            std::any_of(entries.cbegin(), entries.cend(), [](const LogEntry& entry) {
                return entry.level == LogLevel::error &&
                       entry.message.startsWith(u"failed to load accounts: ") &&
                       entry.message.contains(lockedText);
            });
        if (!loggedLocked)
            return fail(QStringLiteral("a load of the locked keyring logged no error"));
        if (!check.store.accounts().isEmpty())
            return fail(QStringLiteral("a load of the locked keyring gave accounts"));

        const auto refused = check.store.add(added);
        if (!refused || !refused->is<KeychainError>() ||
            !isLockedError(*refused->as<KeychainError>(), QStringLiteral("get")))
            return fail(QStringLiteral("an add on the locked keyring was not refused as locked: ") +
                        (refused ? refused->description() : QStringLiteral("it succeeded")));
        if (!isLockedError(check.storage->remove(), QStringLiteral("delete")))
            return fail(QStringLiteral("removing the item of a locked keyring did not fail"));
        if (!isLockedError(check.wrapper->remove(KeychainStorage::accountsStorageKey),
                           QStringLiteral("delete")))
            return fail(QStringLiteral("deleting the item of a locked keyring did not fail"));
        const auto read = check.wrapper->data(KeychainStorage::accountsStorageKey);
        if (read || !isLockedError(read.error(), QStringLiteral("get")))
            return fail(QStringLiteral("reading the item of a locked keyring did not fail"));

        if (const QString error = unlockKeyring(); !error.isEmpty())
            return fail(QStringLiteral("unlock: ") + error);
        if (const auto error = check.store.add(added))
            return fail(QStringLiteral("add after unlocking: ") + error->description());
        expected.append(added);
        if (check.store.accounts() != expected)
            return fail(QStringLiteral("after unlocking expected accounts %1, have %2")
                            .arg(ids(expected), ids(check.store.accounts())));
        return 0;
    }
    if (command == u"json") {
        QTextStream(stdout) << makeAccount(numbers.value(0)).toJson();
        return 0;
    }
    // The item holds the READABLE accounts and entries that are not accounts:
    // those are used, the problem is known, and adding N succeeds.
    if (command == u"add-keeping") {
        QList<Account> expected;
        for (const int number : numbers.mid(1))
            expected.append(makeAccount(number));
        check.store.load();
        if (check.store.accounts() != expected)
            return fail(QStringLiteral("expected readable accounts %1, read %2")
                            .arg(ids(expected), ids(check.store.accounts())));
        const auto problem = check.store.problem();
        if (!problem || problem->kind() != AccountStoreError::Kind::entriesNotLoaded)
            return fail(QStringLiteral("the unreadable entries went unnoticed"));
        if (const auto error = check.store.add(makeAccount(numbers.value(0))))
            return fail(QStringLiteral("add: ") + error->description());
        return 0;
    }
    // The item is not a JSON list: nothing is read, and adding N is refused.
    if (command == u"add-refused") {
        check.store.load();
        const auto problem = check.store.problem();
        if (!problem || problem->kind() != AccountStoreError::Kind::itemUnreadable ||
            !problem->cause()->is<DecodingError>())
            return fail(QStringLiteral("an item that is not a list was not found unreadable"));
        const auto refused = check.store.add(makeAccount(numbers.value(0)));
        if (!refused || !refused->is<DecodingError>())
            return fail(QStringLiteral("an add over an item that is not a list was not refused"));
        return 0;
    }
    if (command == u"clear") {
        if (const auto error = check.storage->remove())
            return fail(QStringLiteral("clear: ") + error->description());
        return 0;
    }
    return fail(QStringLiteral("unknown command ") + command);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return run(application.arguments().mid(1));
}
