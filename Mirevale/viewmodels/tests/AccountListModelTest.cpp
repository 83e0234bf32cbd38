#include "viewmodels/preferences/AccountListModel.hpp"

#include "core/accounts/KeychainStorage.hpp"
#include "core/logging/Log.hpp"
#include "core/support/DisplayText.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryKeychain.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;
using testing::InMemoryKeychain;
using DetailState = AccountListModel::DetailState;

namespace {

const QString key = KeychainStorage::accountsStorageKey;
const QString secret = QStringLiteral("tok-SECRET-0123456789");

Account makeAccount(Account::Provider provider, const QString& url, const QString& username) {
    return Account(provider, QUrl(url, QUrl::StrictMode), username, secret + username);
}

} // namespace

class AccountListModelTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<InMemoryKeychain> keychain;
    std::shared_ptr<AccountStore> store;
    std::unique_ptr<AccountListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    void add(const Account& account) { QVERIFY(!store->add(account)); }

    QVariant value(int row, AccountListModel::Role role) const {
        return model->data(model->index(row), role);
    }

    QStringList column(AccountListModel::Role role) const {
        QStringList values;
        for (int row = 0; row < model->rowCount(); ++row)
            values.append(value(row, role).toString());
        return values;
    }

private slots:
    void init() {
        keychain = std::make_shared<InMemoryKeychain>();
        store = std::make_shared<AccountStore>(
            std::make_shared<KeychainStorage>(keychain, key),
            Log::accounts(std::make_shared<testing::CapturingLogSink>()));
        store->load();
        model = std::make_unique<AccountListModel>(store);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup() {
        tester.reset();
        model.reset();
    }

    void rowsShowWhatTheListAndTheDetailBoxNeed() {
        const Account gitlab = makeAccount(Account::Provider::gitlab,
                                           QStringLiteral("https://git.example.test:8443/api/v4"),
                                           QStringLiteral("ada"));
        const Account hostless =
            makeAccount(Account::Provider::bitbucket, QStringLiteral("file:///srv/bitbucket"),
                        QStringLiteral("bob"));
        add(gitlab);
        add(hostless);

        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(column(AccountListModel::AccountIdRole),
                 (QStringList{gitlab.idText(), hostless.idText()}));
        QCOMPARE(column(AccountListModel::ProviderRole), (QStringList{"gitlab", "bitbucket"}));
        QCOMPARE(column(AccountListModel::ProviderNameRole), (QStringList{"GitLab", "Bitbucket"}));
        // The host alone, or the whole address when it has none.
        QCOMPARE(column(AccountListModel::HostRole),
                 (QStringList{"git.example.test", "file:///srv/bitbucket"}));
        QCOMPARE(column(AccountListModel::UrlRole),
                 (QStringList{"https://git.example.test:8443/api/v4", "file:///srv/bitbucket"}));
        QCOMPARE(column(AccountListModel::UsernameRole), (QStringList{"ada", "bob"}));

        const QHash<int, QByteArray> names = model->roleNames();
        QCOMPARE(names.value(AccountListModel::AccountIdRole), "accountId");
        QCOMPARE(names.value(AccountListModel::HostRole), "host");
    }

    // A stored account holds what its provider reported, or what a hand-edited
    // item holds: shown on one line, bounded, and never with the password of
    // its address; what is stored stays as it is.
    void storedTextsAreShownSafely_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("shownUrl");
        QTest::addColumn<QString>("shownUsername");
        const QString huge(1 << 20, u'n');
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("a password in the address") << "https://ana:hunter2@git.example.test/api"
                                                   << "ana"
                                                   << "git.example.test"
                                                   << "https://ana@git.example.test/api"
                                                   << "ana";
        QTest::newRow("a password without a user") << "https://:hunter2@git.example.test/api"
                                                   << "ana"
                                                   << "git.example.test"
                                                   << "https://git.example.test/api"
                                                   << "ana";
        QTest::newRow("a user name of a megabyte")
            << "https://api.github.com" << huge << "api.github.com"
            << "https://api.github.com" << huge.first(255) + ellipsis;
        QTest::newRow("control characters and an override")
            << "https://api.github.com" << QStringLiteral("ana\n\u202Eevil") + QChar(0) + "x"
            << "api.github.com"
            << "https://api.github.com"
            << "ana evil x";
        const QString longPath = QStringLiteral("file:///") + QString(5000, u'x');
        QTest::newRow("a long address without a host")
            << longPath << "ana" << longPath.first(255) + ellipsis
            << longPath.first(1023) + ellipsis << "ana";
    }
    void storedTextsAreShownSafely() {
        QFETCH(QString, url);
        QFETCH(QString, username);
        QFETCH(QString, host);
        QFETCH(QString, shownUrl);
        QFETCH(QString, shownUsername);
        const Account account(Account::Provider::github, QUrl(url, QUrl::StrictMode), username,
                              secret);
        add(account);
        QCOMPARE(value(0, AccountListModel::HostRole).toString(), host);
        QCOMPARE(value(0, AccountListModel::UrlRole).toString(), shownUrl);
        QCOMPARE(value(0, AccountListModel::UsernameRole).toString(), shownUsername);
        model->setSelectedEntry(value(0, AccountListModel::EntryRole).toInt());
        QCOMPARE(model->selectedUrl(), shownUrl);
        QCOMPARE(model->selectedUsername(), shownUsername);
        QCOMPARE(keychain->storedAccounts(), QList<Account>{account});
    }

    void noRoleCarriesTheToken() {
        add(makeAccount(Account::Provider::github, QStringLiteral("https://api.github.com"),
                        QStringLiteral("ada")));
        for (int role = 0; role < Qt::UserRole + 64; ++role) {
            const QString text = value(0, AccountListModel::Role(role)).toString();
            QVERIFY2(!text.contains(secret), qPrintable(QString::number(role)));
        }
        model->setSelectedEntry(value(0, AccountListModel::EntryRole).toInt());
        const QMetaObject* meta = model->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            QVERIFY(!meta->property(i).read(model.get()).toString().contains(secret));
    }

    void followsTheStore() {
        const Account first =
            makeAccount(Account::Provider::github, QStringLiteral("https://api.github.com"),
                        QStringLiteral("ada"));
        const Account second =
            makeAccount(Account::Provider::gitlab, QStringLiteral("https://gitlab.com/api"),
                        QStringLiteral("bob"));
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy counts(model.get(), &AccountListModel::countChanged);

        add(first);
        add(second);
        // A new account is shown at the end.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 1);
        QCOMPARE(model->property("count").toInt(), 2);

        store->remove(first.id);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(column(AccountListModel::UsernameRole), QStringList{"bob"});
        QCOMPARE(counts.count(), 3);
        QCOMPARE(resets.count(), 0);
    }

    void showsTheAccountsReadLater() {
        const Account stored =
            makeAccount(Account::Provider::github, QStringLiteral("https://api.github.com"),
                        QStringLiteral("ada"));
        keychain->setItem(key, Account::listToJson({stored}));
        store = std::make_shared<AccountStore>(
            std::make_shared<KeychainStorage>(keychain, key),
            Log::accounts(std::make_shared<testing::CapturingLogSink>()));
        tester.reset();
        model = std::make_unique<AccountListModel>(store);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 0);
        store->load();
        QCOMPARE(column(AccountListModel::UsernameRole), QStringList{"ada"});

        // A model made over a store that has accounts starts with them.
        AccountListModel later(store);
        QCOMPARE(later.rowCount(), 1);
    }

    // What kept the store from reading the stored accounts is the tab's to
    // tell; it goes once they are all read.
    void tellsWhyStoredAccountsCouldNotBeRead() {
        keychain->setItem(key, QByteArray("[{\"provider\":\"gitea\"}]"));
        QVERIFY(model->storageProblem().isEmpty());
        QSignalSpy changed(model.get(), &AccountListModel::storageProblemChanged);
        store->load();
        QCOMPARE(model->storageProblem(),
                 QStringLiteral("One stored account could not be read. It is kept as stored."));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(AccountListModel(store).storageProblem(), model->storageProblem());
    }

    // The keyring's own text, of any length and content, is shown as every
    // outside text is: on one line, bounded; the sentence's start stays.
    void theKeyringsTextIsShownOnOneBoundedLine() {
        const QString text = QStringLiteral("the keyring failed\n\u202E") + QString(1 << 20, u'x') +
                             QStringLiteral("\r\n\u2029");
        keychain->scriptStatus(InMemoryKeychain::Operation::get, 5, text);
        store = std::make_shared<AccountStore>(
            std::make_shared<KeychainStorage>(keychain, key),
            Log::accounts(std::make_shared<testing::CapturingLogSink>()));
        store->load();
        const QString sentence = QStringLiteral("Stored accounts could not be read from the "
                                                "keyring (the keyring failed ");
        const QString shown = AccountListModel(store).storageProblem();
        // The override takes one unit of the bound and is not shown.
        QCOMPARE(shown, sentence + QString(DisplayText::textLength - 2 - sentence.size(), u'x') +
                            QChar(0x2026));
        QVERIFY(shown.size() <= DisplayText::textLength);
    }

    void removeByEntry() {
        const Account first =
            makeAccount(Account::Provider::github, QStringLiteral("https://api.github.com"),
                        QStringLiteral("ada"));
        const Account second =
            makeAccount(Account::Provider::bitbucket,
                        QStringLiteral("https://api.bitbucket.org/2.0"), QStringLiteral("bob"));
        add(first);
        add(second);
        const int firstEntry = value(0, AccountListModel::EntryRole).toInt();
        const int secondEntry = value(1, AccountListModel::EntryRole).toInt();
        QCOMPARE(model->rowOfEntry(secondEntry), 1);

        model->removeEntry(-1);
        model->removeEntry(secondEntry + 100);
        QCOMPARE(model->rowCount(), 2);

        model->removeEntry(firstEntry);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->rowOfEntry(firstEntry), -1);
        QCOMPARE(model->rowOfEntry(secondEntry), 0);
        QCOMPARE(store->accounts(), QList<Account>{second});
        QCOMPARE(keychain->storedAccounts(), QList<Account>{second});
    }

    // Two stored entries with one id (in either letter case): each is a row,
    // the later one a repeat; selecting a row shows its own entry and
    // removing it removes that entry from the item, and only that one.
    void repeatedIdsActOnTheRowsOwnEntry_data() {
        QTest::addColumn<QString>("repeatedId");
        QTest::addColumn<int>("removedRow");
        QTest::addColumn<QStringList>("usernamesAfter");
        const QString id = QStringLiteral("ABCDEF01-2345-4678-89AB-CDEF01234567");
        QTest::newRow("same id, remove the repeat") << id << 1 << QStringList{"ada", "bob"};
        QTest::newRow("id in small letters, remove the repeat")
            << id.toLower() << 1 << QStringList{"ada", "bob"};
        QTest::newRow("same id, remove the first") << id << 0 << QStringList{"ada-copy", "bob"};
    }
    void repeatedIdsActOnTheRowsOwnEntry() {
        QFETCH(QString, repeatedId);
        QFETCH(int, removedRow);
        QFETCH(QStringList, usernamesAfter);
        const QUuid id = *Account::parseUuidText(repeatedId);
        const Account first(id, Account::Provider::github, QUrl("https://one.example.test"), "ada",
                            secret + "1");
        const Account repeat(id, Account::Provider::gitlab, QUrl("https://two.example.test"),
                             "ada-copy", secret + "2");
        const Account other =
            makeAccount(Account::Provider::github, QStringLiteral("https://api.github.com"),
                        QStringLiteral("bob"));
        QList<QByteArray> entries{
            first.toJson(), repeat.toJson().replace(first.idText().toUtf8(), repeatedId.toUtf8()),
            other.toJson()};
        const auto item = [&entries] { return "[" + entries.join(",") + "]"; };
        keychain->setItem(key, item());
        store->load();

        QCOMPARE(column(AccountListModel::UsernameRole), (QStringList{"ada", "ada-copy", "bob"}));
        QCOMPARE(column(AccountListModel::RepeatRole), (QStringList{"false", "true", "false"}));
        QVERIFY(model->storageProblem().contains("same id"));

        model->setSelectedEntry(value(1, AccountListModel::EntryRole).toInt());
        QCOMPARE(model->detailState(), DetailState::Found);
        QCOMPARE(model->selectedUsername(), QStringLiteral("ada-copy"));
        QCOMPARE(model->selectedUrl(), QStringLiteral("https://two.example.test"));
        QCOMPARE(model->selectedProviderName(), QStringLiteral("GitLab"));
        QVERIFY(model->selectedIsRepeat());

        model->setSelectedEntry(value(removedRow, AccountListModel::EntryRole).toInt());
        model->removeSelectedAccount();

        entries.removeAt(removedRow);
        QCOMPARE(*keychain->item(key), item());
        QCOMPARE(column(AccountListModel::UsernameRole), usernamesAfter);
        QCOMPARE(column(AccountListModel::RepeatRole), (QStringList{"false", "false"}));
        QCOMPARE(store->accounts().first().username, usernamesAfter.first());
        QVERIFY(model->storageProblem().isEmpty());
    }

    void theDetailFollowsTheSelection() {
        const Account account =
            makeAccount(Account::Provider::gitlab, QStringLiteral("https://git.example.test/api"),
                        QStringLiteral("ada"));
        QSignalSpy changes(model.get(), &AccountListModel::selectionChanged);
        // The placeholder, with or without accounts, while nothing is selected.
        QCOMPARE(model->detailState(), DetailState::NoSelection);
        add(account);
        QCOMPARE(model->detailState(), DetailState::NoSelection);
        QCOMPARE(changes.count(), 0);

        model->setSelectedEntry(value(0, AccountListModel::EntryRole).toInt());
        QCOMPARE(model->detailState(), DetailState::Found);
        QCOMPARE(model->selectedProviderName(), "GitLab");
        QCOMPARE(model->selectedUrl(), "https://git.example.test/api");
        QCOMPARE(model->selectedUsername(), "ada");
        QCOMPARE(changes.count(), 1);

        // Removed by other means: the selection stays and finds nothing.
        store->remove(account.id);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(model->detailState(), DetailState::NotFound);
        QVERIFY(model->selectedUrl().isEmpty());
    }

    void removeSelectedAccount() {
        const Account first =
            makeAccount(Account::Provider::github, QStringLiteral("https://api.github.com"),
                        QStringLiteral("ada"));
        const Account second =
            makeAccount(Account::Provider::github, QStringLiteral("https://api.github.com"),
                        QStringLiteral("bob"));
        add(first);
        add(second);

        model->removeSelectedAccount(); // nothing selected: nothing happens
        QCOMPARE(store->accounts().size(), 2);

        model->setSelectedEntry(value(1, AccountListModel::EntryRole).toInt());
        model->removeSelectedAccount();
        QCOMPARE(store->accounts(), QList<Account>{first});
        QCOMPARE(keychain->storedAccounts(), QList<Account>{first});
        QCOMPARE(model->detailState(), DetailState::NoSelection);
        QCOMPARE(model->selectedEntry(), -1);
    }
};

QTEST_GUILESS_MAIN(AccountListModelTest)
#include "AccountListModelTest.moc"
