// One step of the real-keyring test, run as its own process so that each step
// reads what an earlier process left in the keyring. Prints what went wrong,
// never an account's token.
#include "core/AccountStore.hpp"
#include "core/BundleIdentifier.hpp"
#include "core/KeychainStorage.hpp"
#include "core/Log.hpp"
#include "platform/QtKeychainWrapper.hpp"
#include "testing/CapturingLogSink.hpp"

#include <QCoreApplication>
#include <QTextStream>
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

class Check {
public:
    Check()
        : wrapper(
              std::make_shared<platform::QtKeychainWrapper>(QString::fromLatin1(bundleIdentifier)))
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
        return fail(QStringLiteral("usage: add N | remove N | expect N... | expect-none | clear"));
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
