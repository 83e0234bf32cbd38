#include "core/accounts/AccountStore.hpp"

#include "core/accounts/KeychainStorage.hpp"
#include "core/logging/Log.hpp"
#include "core/support/DisplayText.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryKeychain.hpp"
#include "testing/ManualQueue.hpp"

#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace mirevale;
using testing::InMemoryKeychain;

namespace {

const QString key = KeychainStorage::accountsStorageKey;
const QString secretToken = QStringLiteral("ghp_secret-token-value");

Account makeAccount(int number, Account::Provider provider = Account::Provider::github) {
    return Account(
        QUuid::fromString(
            QStringLiteral("{00000000-0000-4000-8000-%1}").arg(number, 12, 10, QLatin1Char('0'))),
        provider, QUrl(QStringLiteral("https://api.example.test/v%1").arg(number)),
        QStringLiteral("user%1").arg(number), secretToken + QString::number(number));
}

// Records what it is told, and where that falls among the store's signals.
class RecordingObserver final : public AccountStoreObserver {
public:
    explicit RecordingObserver(QStringList* events = nullptr, QString name = {})
        : events_(events)
        , name_(std::move(name)) {}

    void accountStoreDidUpdate(const QList<Account>& accounts) override {
        received.append(accounts);
        if (events_)
            events_->append(name_ + QStringLiteral(" told"));
    }

    QList<QList<Account>> received;

private:
    QStringList* events_;
    QString name_;
};

// An observer owned by Qt, as a view model made by a view is.
class ObjectObserver final : public QObject, public AccountStoreObserver {
public:
    using QObject::QObject;

    void accountStoreDidUpdate(const QList<Account>& accounts) override {
        received.append(accounts);
        if (onUpdate)
            onUpdate();
    }

    QList<QList<Account>> received;
    std::function<void()> onUpdate;
};

} // namespace

class AccountStoreTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<InMemoryKeychain> keychain;
    std::shared_ptr<testing::CapturingLogSink> sink;
    std::unique_ptr<AccountStore> store;

    void makeStore() {
        store = std::make_unique<AccountStore>(std::make_shared<KeychainStorage>(keychain, key),
                                               Log::accounts(sink));
    }
    // A store that reads on a queue of its own and publishes on a main queue;
    // the test runs both.
    std::pair<std::shared_ptr<testing::ManualQueue>, std::shared_ptr<testing::ManualQueue>>
    makeReadingStore() {
        auto readQueue = std::make_shared<testing::ManualQueue>();
        auto mainQueue = std::make_shared<testing::ManualQueue>();
        store = std::make_unique<AccountStore>(std::make_shared<KeychainStorage>(keychain, key),
                                               Log::accounts(sink),
                                               AccountStore::Reading{readQueue, mainQueue});
        return {readQueue, mainQueue};
    }
    QStringList messages() const { return sink->messages(); }
    void assertNoTokenInLogs() const {
        for (const QString& message : messages())
            QVERIFY2(!message.contains(secretToken), qPrintable(message));
    }

private slots:
    void init() {
        keychain = std::make_shared<InMemoryKeychain>();
        sink = std::make_shared<testing::CapturingLogSink>();
        makeStore();
    }

    void startsEmptyWithoutReadingTheKeychain() {
        QVERIFY(store->accounts().isEmpty());
        QVERIFY(keychain->calls().isEmpty());
    }

    void loadWithoutItemGivesAnEmptyListAndNoError() {
        QSignalSpy changed(store.get(), &AccountStore::accountsChanged);
        store->load();
        QVERIFY(store->accounts().isEmpty());
        QCOMPARE(messages(), QStringList{"load accounts"});
        QCOMPARE(sink->entries().first().level, LogLevel::info);
        QCOMPARE(keychain->calls(), QStringList{"get " + key});
        QCOMPARE(changed.count(), 1);
    }

    void loadReadsTheStoredListWithoutTellingObservers() {
        keychain->setItem(key, Account::listToJson({makeAccount(1), makeAccount(2)}));
        auto observer = std::make_shared<RecordingObserver>();
        store->addObserver(observer);
        store->load();
        QCOMPARE(store->accounts(), (QList<Account>{makeAccount(1), makeAccount(2)}));
        QVERIFY(observer->received.isEmpty());
    }

    void loadFailureIsLoggedAndLeavesTheList() {
        keychain->setItem(key, Account::listToJson({makeAccount(1)}));
        keychain->scriptStatus(InMemoryKeychain::Operation::get, -25308,
                               QStringLiteral("the keyring is locked"));
        store->load();
        QVERIFY(store->accounts().isEmpty());
        QCOMPARE(messages(), (QStringList{"load accounts",
                                          "failed to load accounts: keychain get failed (status "
                                          "-25308): the keyring is locked"}));
        QCOMPARE(sink->entries().last().level, LogLevel::error);
    }

    // A keyring's text of a megabyte, with line breaks and an override, fails
    // every load: each time the log gets one line with the text's start.
    void aKeyringsTextIsLoggedOnOneBoundedLine() {
        keychain->scriptStatus(InMemoryKeychain::Operation::get, 5,
                               QStringLiteral("the keyring failed\n\u202E") +
                                   QString(1 << 20, u'x'));
        store->load();
        // The bound holds the first line (19), the override (not shown) and the ellipsis.
        QCOMPARE(messages().last(),
                 QStringLiteral("failed to load accounts: keychain get failed (status 5): the "
                                "keyring failed ") +
                     QString(DisplayText::textLength - 19 - 1 - 1, u'x') + QChar(0x2026));
    }

    void addSavesTellsObserversThenPublishes() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        sink->clear();
        QStringList events;
        auto observer = std::make_shared<RecordingObserver>(&events, QStringLiteral("observer"));
        store->addObserver(observer);
        connect(store.get(), &AccountStore::accountsChanged, this, [&] {
            events.append(QStringLiteral("published %1").arg(store->accounts().size()));
        });

        QVERIFY(!store->add(makeAccount(2, Account::Provider::gitlab)));

        QCOMPARE(events, (QStringList{"observer told", "published 2"}));
        QCOMPARE(observer->received, QList<QList<Account>>{{makeAccount(1)}});
        QCOMPARE(store->accounts(),
                 (QList<Account>{makeAccount(1), makeAccount(2, Account::Provider::gitlab)}));
        QCOMPARE(keychain->storedAccounts(), store->accounts());
        QCOMPARE(messages(), QStringList{"add account (id: 00000000-0000-4000-8000-000000000002, "
                                         "provider: GitLab, url: <private>)"});
        QCOMPARE(sink->entries().first().level, LogLevel::notice);
        assertNoTokenInLogs();
    }

    // Both are saved; the second is a repeat, listed but not loaded.
    void addKeepsDuplicates() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        QVERIFY(!store->add(makeAccount(1)));
        QCOMPARE(store->accounts(), QList<Account>{makeAccount(1)});
        QCOMPARE(store->accountEntries().size(), 2);
        QVERIFY(!store->accountEntries().last().loaded);
        QCOMPARE(store->problem()->repeatedEntries().size(), 1);
        QCOMPARE(keychain->storedAccounts().size(), 2);
    }

    void storedItemIsTheCompactJsonArray() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        QCOMPARE(*keychain->item(key), Account::listToJson({makeAccount(1)}));
        QVERIFY(keychain->item(key)->startsWith("[{\"id\":\"00000000-0000-4000-8000-"));
    }

    void failedSaveChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::newRow("user cancelled")
            << int(KeychainError::userCancelledStatus) << int(KeychainError::Kind::userCancelled);
        QTest::newRow("other") << 7 << int(KeychainError::Kind::otherError);
    }
    void failedSaveChangesNothing() {
        QFETCH(int, status);
        QFETCH(int, kind);
        keychain->setItem(key, Account::listToJson({makeAccount(1)}));
        store->load();
        auto observer = std::make_shared<RecordingObserver>();
        store->addObserver(observer);
        QSignalSpy changed(store.get(), &AccountStore::accountsChanged);
        keychain->scriptStatus(InMemoryKeychain::Operation::add, status, QStringLiteral("denied"));
        sink->clear();

        const auto error = store->add(makeAccount(2));

        QVERIFY(error);
        const auto* keychainError = error->as<KeychainError>();
        QVERIFY(keychainError);
        QCOMPARE(int(keychainError->kind()), kind);
        QCOMPARE(keychainError->operation(), QStringLiteral("add"));
        QCOMPARE(store->accounts(), QList<Account>{makeAccount(1)});
        QVERIFY(observer->received.isEmpty());
        QCOMPARE(changed.count(), 0);
        // The stored item is never removed on the way to a save.
        QCOMPARE(keychain->storedAccounts(), QList<Account>{makeAccount(1)});
        QVERIFY(!keychain->calls().contains("delete " + key));
        QCOMPARE(messages().size(), 1); // only the add line
    }

    void addBeforeLoadReadsTheItemFirst() {
        keychain->setItem(key, Account::listToJson({makeAccount(1)}));
        QVERIFY(!store->add(makeAccount(2)));
        QCOMPARE(keychain->calls(), (QStringList{"get " + key, "add " + key}));
        QCOMPARE(keychain->storedAccounts(), (QList<Account>{makeAccount(1), makeAccount(2)}));
        QCOMPARE(store->accounts(), keychain->storedAccounts());
    }

    void addAfterFailedReadReadsAgain() {
        keychain->setItem(key, Account::listToJson({makeAccount(1)}));
        keychain->scriptStatus(InMemoryKeychain::Operation::get, 5, QStringLiteral("no service"));
        store->load();
        QVERIFY(!store->add(makeAccount(2)));
        QCOMPARE(keychain->storedAccounts(), (QList<Account>{makeAccount(1), makeAccount(2)}));
    }

    void addWhoseReadFailsSavesNothing() {
        keychain->setItem(key, Account::listToJson({makeAccount(1)}));
        keychain->scriptStatus(InMemoryKeychain::Operation::get, 5, QStringLiteral("no service"));
        store->load();
        keychain->scriptStatus(InMemoryKeychain::Operation::get, 5, QStringLiteral("no service"));
        auto observer = std::make_shared<RecordingObserver>();
        store->addObserver(observer);
        keychain->clearCalls();

        const auto error = store->add(makeAccount(2));

        QVERIFY(error);
        const auto* keychainError = error->as<KeychainError>();
        QVERIFY(keychainError);
        QCOMPARE(keychainError->operation(), QStringLiteral("get"));
        QCOMPARE(keychainError->status(), 5);
        QCOMPARE(keychain->calls(), QStringList{"get " + key});
        QCOMPARE(keychain->storedAccounts(), QList<Account>{makeAccount(1)});
        QVERIFY(store->accounts().isEmpty());
        QVERIFY(observer->received.isEmpty());
    }

    // One entry of four cannot be read: the other three are used, the entry
    // is kept byte for byte in its place by every save, and the user is told.
    void unreadableEntriesAreKeptInTheirPlaces_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown provider")
            << QByteArray(
                   "{\"id\":\"00000000-0000-4000-8000-000000000009\",\"provider\":\"gitea\","
                   "\"url\":\"https://git.example.test\",\"token\":\"t-9\",\"username\":\"u9\"}")
            << "[1].provider: not a known provider";
        QTest::newRow("bad address")
            << QByteArray("{ \"id\" : \"00000000-0000-4000-8000-000000000009\", \"provider\": "
                          "\"github\", \"url\": \"http://[::1\", \"token\": \"t-9\", \"username\": "
                          "\"u9\" }")
            << "[1].url: not an address";
        QTest::newRow("missing key")
            << QByteArray(
                   "{\"id\":\"00000000-0000-4000-8000-000000000009\",\"provider\":\"gitlab\","
                   "\"url\":\"https://gitlab.example.test\",\"username\":\"u9\"}")
            << "[1].token: key not found";
        QTest::newRow("not an object")
            << QByteArray("[1, \"two\", {\"x\": \"]\"}]") << "[1]: expected an object";
    }
    void unreadableEntriesAreKeptInTheirPlaces() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, reason);
        const QByteArray first = makeAccount(1).toJson();
        const QByteArray second = makeAccount(2).toJson();
        const QByteArray third = makeAccount(3).toJson();
        keychain->setItem(key, "[" + first + ",\n  " + entry + " ,\t" + second + "," + third + "]");

        store->load();

        QCOMPARE(store->accounts(),
                 (QList<Account>{makeAccount(1), makeAccount(2), makeAccount(3)}));
        const auto problem = store->problem();
        QVERIFY(problem);
        QCOMPARE(problem->kind(), AccountStoreError::Kind::entriesNotLoaded);
        QCOMPARE(problem->unreadableEntries().size(), 1);
        QVERIFY2(messages().last().startsWith("failed to load accounts: ") &&
                     messages().last().contains(reason),
                 qPrintable(messages().last()));
        QCOMPARE(sink->entries().last().level, LogLevel::error);
        QCOMPARE(store->published()->current().problem->unreadableEntries().size(), 1);

        QVERIFY(!store->add(makeAccount(4)));
        const QByteArray fourth = makeAccount(4).toJson();
        QCOMPARE(*keychain->item(key),
                 "[" + first + "," + entry + "," + second + "," + third + "," + fourth + "]");
        store->remove(makeAccount(2).id);
        store->remove(makeAccount(1).id);
        QCOMPARE(*keychain->item(key), "[" + entry + "," + third + "," + fourth + "]");
        QCOMPARE(store->accounts(), (QList<Account>{makeAccount(3), makeAccount(4)}));
        QVERIFY(store->problem());
        assertNoTokenInLogs();
        for (const QString& message : messages())
            QVERIFY2(!message.contains("t-9"), qPrintable(message));
    }

    // Entries with an id an earlier entry has, in either letter case: the
    // first is loaded, the others are listed as repeats and kept byte for
    // byte by every save; each is removed by its own key, and a repeat of a
    // removed account is loaded in its place.
    void repeatedIdsLoadTheFirstAndKeepTheOthers() {
        Account copy = makeAccount(1);
        copy.username = QStringLiteral("copy");
        const QByteArray first = makeAccount(1).toJson();
        const QByteArray repeat = copy.toJson();
        const QByteArray second = makeAccount(2).toJson();
        QByteArray lowerCase = makeAccount(2).toJson();
        lowerCase.replace("00000000-0000-4000-8000-000000000002",
                          "00000000-0000-4000-8000-00000000000a");
        const QByteArray upperCase = QByteArray(lowerCase)
                                         .replace("00000000000a", "00000000000A")
                                         .replace("user2", "user2b");
        keychain->setItem(key,
                          "[" + first + "," + repeat + "," + lowerCase + "," + upperCase + "]");

        store->load();

        const Account lower = *Account::fromJson(lowerCase);
        QCOMPARE(store->accounts(), (QList<Account>{makeAccount(1), lower}));
        const auto entries = store->accountEntries();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.at(1).account, copy);
        QCOMPARE(entries.at(3).account.username, QStringLiteral("user2b"));
        QList<bool> loaded;
        for (const auto& entry : entries)
            loaded.append(entry.loaded);
        QCOMPARE(loaded, (QList<bool>{true, false, true, false}));
        const auto problem = store->problem();
        QVERIFY(problem);
        QCOMPARE(problem->kind(), AccountStoreError::Kind::entriesNotLoaded);
        QVERIFY(problem->unreadableEntries().isEmpty());
        QCOMPARE(problem->repeatedEntries().size(), 2);
        QCOMPARE(problem->description(),
                 QStringLiteral("2 stored account entries repeat an earlier id, kept as stored, "
                                "not loaded: [1].id: the same id as entry [0]; [3].id: the same "
                                "id as entry [2]"));
        QCOMPARE(store->account(makeAccount(1).id), makeAccount(1));

        // Removing the repeat by its key leaves the account it repeats.
        store->removeEntry(entries.at(1).key);
        QCOMPARE(*keychain->item(key), "[" + first + "," + lowerCase + "," + upperCase + "]");
        QCOMPARE(store->accounts(), (QList<Account>{makeAccount(1), lower}));
        // Removing the loaded account by id loads its repeat.
        store->remove(lower.id);
        QCOMPARE(*keychain->item(key), "[" + first + "," + upperCase + "]");
        QCOMPARE(store->accounts().last().username, QStringLiteral("user2b"));
        QVERIFY(!store->problem());
        assertNoTokenInLogs();
    }

    // A row names its entry by key: a key of one read never names an entry of
    // a later one, and a removed entry's key names nothing.
    void entryKeysAreNeverReused() {
        keychain->setItem(key, Account::listToJson({makeAccount(1), makeAccount(2)}));
        store->load();
        const auto before = store->accountEntries();
        store->load();
        const auto after = store->accountEntries();
        QCOMPARE(after.size(), 2);
        for (const auto& old : before)
            for (const auto& now : after)
                QVERIFY(old.key != now.key);
        QVERIFY(!store->add(makeAccount(3)));
        QVERIFY(store->accountEntries().last().key > after.last().key);
        keychain->clearCalls();
        store->removeEntry(before.first().key);
        QCOMPARE(store->accounts().size(), 3);
        QVERIFY(keychain->calls().isEmpty());
    }

    // Observers are told before the new list is published; a load they
    // start meanwhile waits for it, so it never works from the list the
    // change replaced.
    void loadsStartedByObserversWaitForTheNewList() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        auto observer = std::make_unique<ObjectObserver>();
        store->addObserver(observer.get());
        const auto published = store->published();
        bool waitedDuringTheNotification = false;
        std::atomic<int> seen = -1;
        std::thread load;
        observer->onUpdate = [&] {
            waitedDuringTheNotification = published->isReading();
            load = std::thread(
                [published, &seen] { seen = int(published->awaitRead().accounts.size()); });
        };

        QVERIFY(!store->add(makeAccount(2)));
        load.join();
        QVERIFY(waitedDuringTheNotification);
        QCOMPARE(seen.load(), 2);
        QVERIFY(!published->isReading());

        store->remove(makeAccount(1).id);
        load.join();
        QCOMPARE(seen.load(), 1);
    }

    // An item that is not a JSON list at all stays unread: the list is empty
    // with the problem published, and an add fails without writing.
    void itemThatIsNotAListIsNeverWritten_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("not JSON") << QByteArray("[{\"id\":\"00000000-0000-4000-8000-0000000");
        QTest::newRow("an object") << QByteArray("{\"accounts\":[]}");
        QTest::newRow("plain text") << QByteArray("ghp_token-of-another-program");
        QTest::newRow("empty") << QByteArray();
    }
    void itemThatIsNotAListIsNeverWritten() {
        QFETCH(QByteArray, item);
        keychain->setItem(key, item);
        auto observer = std::make_shared<RecordingObserver>();
        store->addObserver(observer);

        store->load();

        QVERIFY(store->accounts().isEmpty());
        QVERIFY(store->problem());
        QCOMPARE(store->problem()->kind(), AccountStoreError::Kind::itemUnreadable);
        QVERIFY(store->problem()->cause()->is<DecodingError>());
        QCOMPARE(store->published()->current().problem->kind(),
                 AccountStoreError::Kind::itemUnreadable);
        keychain->clearCalls();

        const auto error = store->add(makeAccount(3));

        QVERIFY(error);
        QVERIFY(error->is<DecodingError>());
        QCOMPARE(keychain->calls(), QStringList{"get " + key});
        QCOMPARE(*keychain->item(key), item);
        QVERIFY(store->accounts().isEmpty());
        QVERIFY(observer->received.isEmpty());
        for (const QString& message : messages())
            QVERIFY2(!message.contains("ghp_token"), qPrintable(message));
    }

    // With a read queue, load() returns at once; the loads wait for the
    // outcome, which the main queue publishes.
    void loadReadsOffTheMainThreadAndLoadsWaitForIt() {
        const auto [readQueue, mainQueue] = makeReadingStore();
        keychain->setItem(key, Account::listToJson({makeAccount(1)}));
        QSignalSpy changed(store.get(), &AccountStore::accountsChanged);

        store->load();
        store->load(); // one read at a time
        QVERIFY(store->isReading());
        QVERIFY(keychain->calls().isEmpty());
        QCOMPARE(readQueue->pendingCount(), std::size_t(1));

        std::atomic<int> seen = -1;
        std::thread loader([published = store->published(), &seen] {
            seen = int(published->awaitRead().accounts.size());
        });
        QCOMPARE(seen.load(), -1);
        readQueue->runAll();
        QCOMPARE(keychain->calls(), QStringList{"get " + key});
        QVERIFY(store->isReading());
        QCOMPARE(changed.count(), 0);
        mainQueue->runAll();
        loader.join();
        QCOMPARE(seen.load(), 1);
        QVERIFY(!store->isReading());
        QCOMPARE(store->accounts(), QList<Account>{makeAccount(1)});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(messages(), (QStringList{"load accounts", "load accounts"}));
    }

    // An add while the read is under way reads again and waits for that: the
    // late outcome of the first read then changes nothing.
    void addWhileReadingReadsFirstAndTheLateReadIsDropped() {
        const auto [readQueue, mainQueue] = makeReadingStore();
        keychain->setItem(key, Account::listToJson({makeAccount(1)}));
        store->load();
        readQueue->runAll();

        QVERIFY(!store->add(makeAccount(2)));
        QCOMPARE(keychain->storedAccounts(), (QList<Account>{makeAccount(1), makeAccount(2)}));
        mainQueue->runAll();
        QCOMPARE(store->accounts(), (QList<Account>{makeAccount(1), makeAccount(2)}));
    }

    // A store that ends while its read is under way lets the waiting loads
    // go, and the read's outcome reaches nothing.
    void storeEndingWhileReadingReleasesTheLoads() {
        const auto [readQueue, mainQueue] = makeReadingStore();
        store->load();
        const auto published = store->published();
        std::thread loader([published] { published->awaitRead(); });
        readQueue->runAll();
        store.reset();
        loader.join();
        mainQueue->runAll();
        QVERIFY(!published->isReading());
    }

    void removeTellsObserversPublishesThenSaves() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        QVERIFY(!store->add(makeAccount(2, Account::Provider::bitbucket)));
        QStringList events;
        auto observer = std::make_shared<RecordingObserver>(&events, QStringLiteral("observer"));
        store->addObserver(observer);
        connect(store.get(), &AccountStore::accountsChanged, this, [&] {
            events.append(QStringLiteral("published %1, stored %2")
                              .arg(store->accounts().size())
                              .arg(keychain->storedAccounts().size()));
        });
        sink->clear();

        store->remove(makeAccount(2).id);

        QCOMPARE(events, (QStringList{"observer told", "published 1, stored 2"}));
        QCOMPARE(observer->received,
                 (QList<QList<Account>>{
                     {makeAccount(1), makeAccount(2, Account::Provider::bitbucket)}}));
        QCOMPARE(store->accounts(), QList<Account>{makeAccount(1)});
        QCOMPARE(keychain->storedAccounts(), QList<Account>{makeAccount(1)});
        QCOMPARE(messages(), QStringList{"delete account (id: 00000000-0000-4000-8000-"
                                         "000000000002, provider: Bitbucket, url: <private>)"});
        assertNoTokenInLogs();
    }

    void removeOfUnknownIdDoesNothing() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        auto observer = std::make_shared<RecordingObserver>();
        store->addObserver(observer);
        sink->clear();
        keychain->clearCalls();
        store->remove(makeAccount(9).id);
        QVERIFY(messages().isEmpty());
        QVERIFY(keychain->calls().isEmpty());
        QVERIFY(observer->received.isEmpty());
    }

    void removeWhoseSaveFailsIsLoggedAndKept() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        keychain->scriptStatus(InMemoryKeychain::Operation::add, 9, QStringLiteral("disk full"));
        sink->clear();
        store->remove(makeAccount(1).id);
        QVERIFY(store->accounts().isEmpty());
        QCOMPARE(keychain->storedAccounts(), QList<Account>{makeAccount(1)});
        QCOMPARE(messages().last(),
                 QStringLiteral("failed to delete account: keychain add failed (status 9): disk "
                                "full"));
        QCOMPARE(sink->entries().last().level, LogLevel::error);
    }

    void releasedObserverIsDroppedAndNotTold() {
        store->load();
        auto kept = std::make_shared<RecordingObserver>();
        auto released = std::make_shared<RecordingObserver>();
        std::weak_ptr<RecordingObserver> watch = released;
        store->addObserver(released);
        store->addObserver(kept);
        store->addObserver(kept); // one entry per object
        released.reset();
        QVERIFY(watch.expired());
        QVERIFY(!store->add(makeAccount(1)));
        QCOMPARE(kept->received.size(), 1);
    }

    void destroyedObjectObserversAreDroppedAndNotTold() {
        store->load();
        auto kept = std::make_unique<ObjectObserver>();
        auto destroyed = std::make_unique<ObjectObserver>();
        auto destroyedByAnother = std::make_unique<ObjectObserver>();
        store->addObserver(kept.get());
        store->addObserver(kept.get()); // one entry per object
        store->addObserver(destroyed.get());
        // Told first, it destroys an observer that was registered after it.
        kept->onUpdate = [&destroyedByAnother] { destroyedByAnother.reset(); };
        store->addObserver(destroyedByAnother.get());
        destroyed.reset();

        QVERIFY(!store->add(makeAccount(1)));
        QCOMPARE(kept->received.size(), 1);
        QVERIFY(!destroyedByAnother);

        QVERIFY(!store->add(makeAccount(2)));
        QCOMPARE(kept->received.size(), 2);
        QCOMPARE(kept->received.last(), QList<Account>{makeAccount(1)});
    }

    void accountLooksUpTheFirstWithTheId() {
        store->load();
        QVERIFY(!store->add(makeAccount(1)));
        Account other = makeAccount(1);
        other.username = QStringLiteral("second");
        QVERIFY(!store->add(other));
        QCOMPARE(store->account(makeAccount(1).id), makeAccount(1));
        QVERIFY(!store->account(makeAccount(4).id));
    }

    void backgroundReadersSeeWholeLists() {
        store->load();
        std::atomic<bool> done = false;
        std::atomic<int> torn = 0;
        std::thread reader([&] {
            while (!done) {
                const QList<Account> seen = store->accounts();
                for (int i = 0; i < seen.size(); ++i) {
                    if (seen.at(i) != makeAccount(i + 1))
                        ++torn;
                }
            }
        });
        for (int i = 1; i <= 200; ++i)
            QVERIFY(!store->add(makeAccount(i)));
        done = true;
        reader.join();
        QCOMPARE(torn.load(), 0);
        QCOMPARE(store->accounts().size(), 200);
    }
};

QTEST_GUILESS_MAIN(AccountStoreTest)
#include "AccountStoreTest.moc"
