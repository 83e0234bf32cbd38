#include "core/provider/MirevaleAPIError.hpp"
#include "core/results/DataLoaderError.hpp"
#include "core/services/ServiceContainer.hpp"
#include "core/support/JoinedError.hpp"
#include "testing/FakeServices.hpp"
#include "testing/Gate.hpp"

#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace mirevale;
using mirevale::testing::FakeServices;

namespace {

const Account account(QUuid::fromString(QStringLiteral("{2E6A7F0C-1D2B-4C3D-9E8F-0A1B2C3D4E5F}")),
                      Account::Provider::github, QUrl(QStringLiteral("https://api.github.com")),
                      QStringLiteral("octo"), QStringLiteral("secret-token"));
const Account other(QUuid::fromString(QStringLiteral("{7A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D}")),
                    Account::Provider::gitlab, QUrl(QStringLiteral("https://gitlab.example.test")),
                    QStringLiteral("ada"), QStringLiteral("other-token"));

// Another account's entry under the same id, written in small letters.
QByteArray repeatOf(const Account& original) {
    Account repeat = original;
    repeat.username = QStringLiteral("copy");
    repeat.url = QUrl(QStringLiteral("https://copy.example.test"));
    return repeat.toJson().replace(original.idText().toUtf8(),
                                   original.idText().toLower().toUtf8());
}

// What differs between the two item kinds, for tests that run over both.
template <class Item> struct Kind;

template <> struct Kind<Repository> {
    static AnyDataLoader<Repository> loader(ServiceContainer& c) {
        return c.repositoryDataLoader.resolve();
    }
    static auto cache(ServiceContainer& c) { return c.repositoryCache.resolve(); }
    static void script(FakeServices& s, Result<QList<Repository>> result) {
        s.api->scriptRepositories(std::move(result));
    }
    static qsizetype calls(const FakeServices& s) { return s.api->repositoryCalls().size(); }
    static QList<Repository> items(const QString& tag) {
        return {{tag + "1", "owner/" + tag + "1", "https://example.com/" + tag + "1"},
                {tag + "2", "owner/" + tag + "2", "https://example.com/" + tag + "2"}};
    }
    static constexpr auto lifetime = 86400s;
    static constexpr char hitMessage[] = "fetch repositories from cache";
    static constexpr char fetchMessage[] = "fetch repositories";
    static constexpr char pinKey[] = "pinnedResults.repository";
};

template <> struct Kind<MergeRequest> {
    static AnyDataLoader<MergeRequest> loader(ServiceContainer& c) {
        return c.mergeRequestDataLoader.resolve();
    }
    static auto cache(ServiceContainer& c) { return c.mergeRequestCache.resolve(); }
    static void script(FakeServices& s, Result<QList<MergeRequest>> result) {
        s.api->scriptMergeRequests(std::move(result));
    }
    static qsizetype calls(const FakeServices& s) { return s.api->mergeRequestCalls().size(); }
    static QList<MergeRequest> items(const QString& tag) {
        return {
            {tag + "1", "Fix " + tag + "1", "https://example.com/pr/" + tag + "1", "owner/a", true},
            {tag + "2", "Add " + tag + "2", "https://example.com/pr/" + tag + "2", "owner/b",
             false}};
    }
    static constexpr auto lifetime = 3600s;
    static constexpr char hitMessage[] = "fetch merge requests from cache";
    static constexpr char fetchMessage[] = "fetch merge requests";
    static constexpr char pinKey[] = "pinnedResults.mergeRequest";
};

template <class Item> QList<Item> pinned(QList<Item> items, const QSet<QString>& ids) {
    for (auto& item : items)
        item.pinned = ids.contains(item.id);
    return items;
}

// What one subscriber received, in order.
template <class Item> struct Delivery {
    QStringList events; // "list", "finished", "failed"
    QList<QList<Item>> lists;
    std::optional<AnyError> error;
    Cancellable subscription;
};

template <class Item>
std::shared_ptr<Delivery<Item>> subscribe(FakeServices& s, const AnyDataLoader<Item>& loader,
                                          bool reloadCache) {
    auto delivery = std::make_shared<Delivery<Item>>();
    Delivery<Item>* d = delivery.get();
    delivery->subscription = loader.load(reloadCache)
                                 .subscribeOn(s.backgroundQueue)
                                 .receiveOn(s.mainQueue)
                                 .sink(
                                     [d](QList<Item> items) {
                                         d->events << QStringLiteral("list");
                                         d->lists << items;
                                     },
                                     [d](std::optional<AnyError> completion) {
                                         d->events << (completion ? QStringLiteral("failed")
                                                                  : QStringLiteral("finished"));
                                         d->error = completion;
                                     });
    return delivery;
}

template <class Item>
std::shared_ptr<Delivery<Item>> load(FakeServices& s, const AnyDataLoader<Item>& loader,
                                     bool reloadCache) {
    auto delivery = subscribe(s, loader, reloadCache);
    s.backgroundQueue->runAll();
    s.mainQueue->runAll();
    return delivery;
}

bool isNoAccounts(const std::optional<AnyError>& error) {
    const auto* loaderError = error ? error->as<DataLoaderError>() : nullptr;
    return loaderError && *loaderError == DataLoaderError::noAccounts;
}

// The loader's own messages: info level, category "search".
QStringList infoMessages(const FakeServices& s) {
    QStringList messages;
    for (const auto& entry : s.logs->entries()) {
        if (entry.level == LogLevel::info && entry.category == QStringLiteral("search"))
            messages << entry.message;
    }
    return messages;
}

void addAccount(ServiceContainer& container) {
    QVERIFY(!container.accountStore.resolve()->add(account));
}

} // namespace

class ResultDataLoaderTest : public QObject {
    Q_OBJECT

    template <class Item> void checkLifetime() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto loader = Kind<Item>::loader(container);
        Kind<Item>::script(s, Result<QList<Item>>::success(Kind<Item>::items("a")));

        auto first = load(s, loader, false);
        QCOMPARE(first->events, QStringList({"list", "finished"}));
        QCOMPARE(first->lists.first(), Kind<Item>::items("a"));
        QCOMPARE(Kind<Item>::calls(s), 1);
        QCOMPARE(s.api->repositoryCalls().size() + s.api->mergeRequestCalls().size(), 1);

        s.clock->advance(Kind<Item>::lifetime - 1s);
        s.logs->clear();
        auto hit = load(s, loader, false);
        QCOMPARE(hit->events, QStringList({"list", "finished"}));
        QCOMPARE(hit->lists.first(), Kind<Item>::items("a"));
        QCOMPARE(Kind<Item>::calls(s), 1);
        QCOMPARE(infoMessages(s), QStringList({QString::fromLatin1(Kind<Item>::hitMessage)}));

        s.clock->advance(1s); // the expiration instant
        Kind<Item>::script(s, Result<QList<Item>>::success(Kind<Item>::items("b")));
        s.logs->clear();
        auto miss = load(s, loader, false);
        QCOMPARE(miss->lists.first(), Kind<Item>::items("b"));
        QCOMPARE(Kind<Item>::calls(s), 2);
        QCOMPARE(infoMessages(s), QStringList({QStringLiteral("clean up cache"),
                                               QString::fromLatin1(Kind<Item>::fetchMessage)}));
    }

    template <class Item> void checkTwoResolutionsShare() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        const auto first = Kind<Item>::loader(container);
        const auto second = Kind<Item>::loader(container);
        QCOMPARE(s.made->count("mirevaleAPI"), 1);
        // An account and a pin given once reach both.
        addAccount(container);
        const QList<Item> items = Kind<Item>::items("a");
        s.userDefaults->set(QString::fromLatin1(Kind<Item>::pinKey), QStringList({items[1].id}));
        Kind<Item>::script(s, Result<QList<Item>>::success(items));

        auto fromFirst = load(s, first, false);
        auto fromSecond = load(s, second, false);
        QCOMPARE(fromFirst->lists, QList<QList<Item>>({pinned(items, {items[1].id})}));
        QCOMPARE(fromSecond->lists, fromFirst->lists);
        QCOMPARE(Kind<Item>::calls(s), 1); // the second answered from the first one's cache
    }

private slots:
    void noAccounts_data() {
        QTest::addColumn<bool>("reloadCache");
        QTest::newRow("from cache") << false;
        QTest::newRow("reload") << true;
    }
    void noAccounts() {
        QFETCH(bool, reloadCache);
        FakeServices s;
        ServiceContainer container(s.facilities());
        const auto cache = container.repositoryCache.resolve();
        cache->insert(Kind<Repository>::items("c"), RepositoryDataLoader::CacheKey::list, 60s);
        s.logs->clear();

        auto delivery = load(s, container.repositoryDataLoader.resolve(), reloadCache);
        QCOMPARE(delivery->events, QStringList({"failed"}));
        QVERIFY(isNoAccounts(delivery->error));
        QCOMPARE(s.api->repositoryCalls().size(), 0);
        QVERIFY(s.logs->messages().isEmpty());
        QCOMPARE(cache->value(RepositoryDataLoader::CacheKey::list), Kind<Repository>::items("c"));
    }

    // A keychain that refuses, or an item that is not a list: the loads fail
    // with the store's problem, never as "no accounts", and ask no provider.
    void unreadableItemFailsTheLoad_data() {
        QTest::addColumn<bool>("locked");
        QTest::newRow("keychain refuses") << true;
        QTest::newRow("not a list") << false;
    }
    void unreadableItemFailsTheLoad() {
        QFETCH(bool, locked);
        FakeServices s;
        ServiceContainer container(s.facilities());
        s.keychain->setItem(KeychainStorage::accountsStorageKey,
                            locked ? Account::listToJson({account}) : QByteArray("{}"));
        if (locked)
            s.keychain->scriptStatus(testing::InMemoryKeychain::Operation::get,
                                     KeychainError::userCancelledStatus);
        container.accountStore.resolve()->load();

        auto delivery = load(s, container.repositoryDataLoader.resolve(), true);
        QCOMPARE(delivery->events, QStringList({"failed"}));
        QVERIFY(!isNoAccounts(delivery->error));
        const auto* problem = delivery->error->as<AccountStoreError>();
        QVERIFY(problem);
        QCOMPARE(problem->kind(), AccountStoreError::Kind::itemUnreadable);
        QCOMPARE(problem->cause()->is<KeychainError>(), locked);
        QCOMPARE(s.api->repositoryCalls().size(), 0);
    }

    // Entries that are not loaded (not accounts, or repeating an earlier id):
    // the loaded accounts' items arrive, then the problem, joined after the
    // provider's own failures.
    void entriesNotLoadedFollowTheItems_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("providerFails");
        QTest::addColumn<int>("unreadable");
        const QByteArray notAnAccount("{\"provider\":\"gitea\"}");
        for (const bool fails : {false, true}) {
            const char* answer = fails ? "provider fails in part" : "provider answers";
            QTest::addRow("not an account, %s", answer) << notAnAccount << fails << 1;
            QTest::addRow("the same id, %s", answer) << repeatOf(account) << fails << 0;
        }
    }
    void entriesNotLoadedFollowTheItems() {
        QFETCH(QByteArray, entry);
        QFETCH(bool, providerFails);
        QFETCH(int, unreadable);
        FakeServices s;
        ServiceContainer container(s.facilities());
        s.keychain->setItem(KeychainStorage::accountsStorageKey,
                            "[" + account.toJson() + "," + entry + "]");
        container.accountStore.resolve()->load();
        const auto error = MirevaleAPIError::unauthorized(account);
        s.api->scriptRepositories(
            providerFails ? Result<QList<Repository>>::partial(Kind<Repository>::items("a"), error)
                          : Result<QList<Repository>>::success(Kind<Repository>::items("a")));

        auto delivery = load(s, container.repositoryDataLoader.resolve(), true);
        QCOMPARE(delivery->events, QStringList({"list", "failed"}));
        QCOMPARE(delivery->lists.first(), Kind<Repository>::items("a"));
        // Only the first entry of an id is asked for: a repeat's items never
        // mix with those of the account it repeats.
        QCOMPARE(s.api->repositoryCalls(), QList<QList<Account>>({{account}}));
        const AccountStoreError* problem = delivery->error->as<AccountStoreError>();
        if (providerFails) {
            const auto* joined = delivery->error->as<JoinedError>();
            QVERIFY(joined);
            QCOMPARE(joined->errors().size(), std::size_t(2));
            problem = joined->errors().front().as<AccountStoreError>();
            QCOMPARE(*joined->errors().back().as<MirevaleAPIError>(), error);
        }
        QVERIFY(problem);
        QCOMPARE(problem->kind(), AccountStoreError::Kind::entriesNotLoaded);
        QCOMPARE(problem->unreadableEntries().size(), unreadable);
        QCOMPARE(problem->repeatedEntries().size(), 1 - unreadable);
        // A full answer of the loaded accounts is cached all the same.
        QCOMPARE(
            bool(container.repositoryCache.resolve()->value(RepositoryDataLoader::CacheKey::list)),
            !providerFails);
    }

    // The stored pins a1 and x1, where x1 is an item of an account that was
    // not loaded: a load that holds a1 but not x1 keeps both, whether it came
    // from the provider or the cache. Only a list of every stored account
    // drops the pins of items it no longer holds.
    void pinsOfAccountsNotLoadedStay_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<bool>("listChangesDuringTheCall");
        QTest::addColumn<QStringList>("pinsAfter");
        const QByteArray loaded = account.toJson();
        const QByteArray unreadable = "[" + loaded + ",{\"provider\":\"gitea\"}]";
        const QByteArray repeated = "[" + loaded + "," + repeatOf(account) + "]";
        const QStringList kept{"a1", "x1"};
        QTest::newRow("unreadable entry, answer of the provider")
            << unreadable << false << false << kept;
        QTest::newRow("unreadable entry, answer of the cache")
            << unreadable << true << false << kept;
        QTest::newRow("repeated id, answer of the provider") << repeated << false << false << kept;
        QTest::newRow("repeated id, answer of the cache") << repeated << true << false << kept;
        QTest::newRow("account added during the call")
            << "[" + loaded + "]" << false << true << kept;
        QTest::newRow("every account loaded")
            << "[" + loaded + "]" << false << false << QStringList{"a1"};
    }
    void pinsOfAccountsNotLoadedStay() {
        QFETCH(QByteArray, item);
        QFETCH(bool, fromCache);
        QFETCH(bool, listChangesDuringTheCall);
        QFETCH(QStringList, pinsAfter);
        FakeServices s;
        ServiceContainer container(s.facilities());
        s.keychain->setItem(KeychainStorage::accountsStorageKey, item);
        const auto store = container.accountStore.resolve();
        store->load();
        const QString pinKey = QStringLiteral("pinnedResults.repository");
        s.userDefaults->set(pinKey, QStringList({"a1", "x1"}));
        const auto items = Kind<Repository>::items("a");
        if (fromCache)
            container.repositoryCache.resolve()->insert(items, RepositoryDataLoader::CacheKey::list,
                                                        60s);
        s.api->scriptRepositories(Result<QList<Repository>>::success(items));
        if (listChangesDuringTheCall)
            s.api->whileNextListCallIsUnderWay([&] { QVERIFY(!store->add(other)); });

        auto delivery = load(s, container.repositoryDataLoader.resolve(), false);

        QCOMPARE(delivery->lists, QList<QList<Repository>>({pinned(items, {"a1"})}));
        QCOMPARE(s.api->repositoryCalls().size(), fromCache ? 0 : 1);
        auto stored = s.userDefaults->stringArray(pinKey);
        QVERIFY(stored);
        stored->sort();
        QCOMPARE(*stored, pinsAfter);
        // The answer for a list that is no longer the store's is not cached.
        QCOMPARE(
            bool(container.repositoryCache.resolve()->value(RepositoryDataLoader::CacheKey::list)),
            !listChangesDuringTheCall);
    }

    // Loads that may answer from the cache join the call of their kind under
    // way, whichever loader (tab) they come from: one call, every subscriber
    // answered with it.
    void loadsJoinTheCallUnderWay_data() {
        QTest::addColumn<bool>("sameLoader");
        QTest::newRow("the same loader") << true;
        QTest::newRow("another tab's loader") << false;
    }
    void loadsJoinTheCallUnderWay() {
        QFETCH(bool, sameLoader);
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto first = container.repositoryDataLoader.resolve();
        const auto second = sameLoader ? first : container.repositoryDataLoader.resolve();
        const auto items = Kind<Repository>::items("a");
        s.api->scriptRepositories(Result<QList<Repository>>::success(items));
        QList<std::shared_ptr<Delivery<Repository>>> joined;
        s.api->whileNextListCallIsUnderWay([&] {
            for (int i = 0; i < 3; ++i)
                joined.append(subscribe(s, second, false));
            s.backgroundQueue->runAll();
        });

        auto delivery = load(s, first, false);

        QCOMPARE(s.api->repositoryCalls().size(), 1);
        QCOMPARE(delivery->events, QStringList({"list", "finished"}));
        QCOMPARE(joined.size(), 3);
        for (const auto& each : joined) {
            QCOMPARE(each->events, QStringList({"list", "finished"}));
            QCOMPARE(each->lists.first(), items);
        }
        QCOMPARE(infoMessages(s).count(QStringLiteral("join the fetch of repositories under way")),
                 3);
        // The answer is cached once: the next load asks nobody.
        load(s, second, false);
        QCOMPARE(s.api->repositoryCalls().size(), 1);
    }

    // A reload answers with what the provider says after it was asked: it
    // waits for the next call, which every reload asked meanwhile joins, while
    // plain loads still join the call under way.
    void reloadsShareTheNextCall() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto loader = container.mergeRequestDataLoader.resolve();
        const auto other = container.mergeRequestDataLoader.resolve();
        s.api->scriptMergeRequests(
            Result<QList<MergeRequest>>::success(Kind<MergeRequest>::items("a")));
        s.api->scriptMergeRequests(
            Result<QList<MergeRequest>>::success(Kind<MergeRequest>::items("b")));
        std::shared_ptr<Delivery<MergeRequest>> plain, reload, otherReload;
        s.api->whileNextListCallIsUnderWay([&] {
            reload = subscribe(s, loader, true);
            plain = subscribe(s, other, false);
            otherReload = subscribe(s, other, true);
            s.backgroundQueue->runAll();
            // Nothing more is asked while the first call is under way.
            QCOMPARE(s.api->mergeRequestCalls().size(), 1);
        });

        auto first = load(s, loader, false);

        QCOMPARE(s.api->mergeRequestCalls().size(), 2);
        const QList<QList<MergeRequest>> before{Kind<MergeRequest>::items("a")};
        const QList<QList<MergeRequest>> after{Kind<MergeRequest>::items("b")};
        QCOMPARE(first->lists, before);
        QCOMPARE(plain->lists, before);
        QCOMPARE(reload->lists, after);
        QCOMPARE(otherReload->lists, after);
        QCOMPARE(otherReload->events, QStringList({"list", "finished"}));
        QCOMPARE(
            container.mergeRequestCache.resolve()->value(MergeRequestDataLoader::CacheKey::list),
            Kind<MergeRequest>::items("b"));
    }

    // An account added while a call is under way: a load asked after the
    // change makes its own call with the new list at once, reload or not,
    // and the old list's answer, landing later, is not cached.
    void aChangedListIsNeverJoined_data() {
        QTest::addColumn<bool>("reloadCache");
        QTest::newRow("reload, as the account store's observers ask") << true;
        QTest::newRow("plain load, as a new tab asks") << false;
    }
    void aChangedListIsNeverJoined() {
        QFETCH(bool, reloadCache);
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto loader = container.repositoryDataLoader.resolve();
        s.api->scriptRepositories(Result<QList<Repository>>::success(Kind<Repository>::items("a")));
        s.api->scriptRepositories(Result<QList<Repository>>::success(Kind<Repository>::items("b")));
        std::shared_ptr<Delivery<Repository>> afterChange;
        s.api->whileNextListCallIsUnderWay([&] {
            QVERIFY(!container.accountStore.resolve()->add(other));
            afterChange = subscribe(s, loader, reloadCache);
            s.backgroundQueue->runAll();
            QCOMPARE(s.api->repositoryCalls(),
                     QList<QList<Account>>({{account}, {account, other}}));
        });

        auto beforeChange = load(s, loader, false);

        QCOMPARE(beforeChange->lists.first(), Kind<Repository>::items("a"));
        QCOMPARE(afterChange->lists.first(), Kind<Repository>::items("b"));
        QCOMPARE(container.repositoryCache.resolve()->value(RepositoryDataLoader::CacheKey::list),
                 Kind<Repository>::items("b"));
    }

    // A call whose account list was replaced stops once nobody waits for it:
    // the library is told so through the call's question. While anyone still
    // waits, or while its list is the list of now, it goes on.
    void aCallForAReplacedListStopsOnceNobodyWaits_data() {
        QTest::addColumn<bool>("subscriberLeaves");
        QTest::addColumn<bool>("listReplaced");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("replaced, nobody waits") << true << true << true;
        QTest::newRow("replaced, still awaited") << false << true << false;
        QTest::newRow("nobody waits, list unchanged") << true << false << false;
    }
    void aCallForAReplacedListStopsOnceNobodyWaits() {
        QFETCH(bool, subscriberLeaves);
        QFETCH(bool, listReplaced);
        QFETCH(bool, stopped);
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto store = container.accountStore.resolve();
        auto maker = subscribe(s, container.repositoryDataLoader.resolve(), false);
        std::vector<bool> stoppedUnderWay;
        s.api->whileNextListCallIsUnderWay([&] {
            QCOMPARE(s.api->callsUnderWayStopped(), std::vector<bool>{false});
            if (subscriberLeaves)
                maker->subscription.cancel();
            if (listReplaced) {
                QVERIFY(!store->add(other));
                store->remove(account.id);
            }
            stoppedUnderWay = s.api->callsUnderWayStopped();
        });
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();

        QCOMPARE(stoppedUnderWay, std::vector<bool>{stopped});
        QCOMPARE(infoMessages(s).contains(
                     QStringLiteral("stop the fetch of repositories for a replaced account list")),
                 stopped);
        // An answer for a replaced list is not kept.
        QCOMPARE(container.repositoryCache.resolve()
                     ->value(RepositoryDataLoader::CacheKey::list)
                     .has_value(),
                 !listReplaced);
    }

    // A reload waits for the next call while one is under way; the list is
    // replaced meanwhile (an account removed): the next call is not made for
    // the gone list, so the removed account is asked for nothing more. A
    // reload still waiting gets the list of now instead.
    void aNextCallForAReplacedListIsNotMade_data() {
        QTest::addColumn<bool>("reloadStillWaits");
        QTest::newRow("nobody waits any more") << false;
        QTest::newRow("the reload still waits") << true;
    }
    void aNextCallForAReplacedListIsNotMade() {
        QFETCH(bool, reloadStillWaits);
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto store = container.accountStore.resolve();
        const auto loader = container.mergeRequestDataLoader.resolve();
        s.api->scriptMergeRequests(
            Result<QList<MergeRequest>>::success(Kind<MergeRequest>::items("a")));
        s.api->scriptMergeRequests(
            Result<QList<MergeRequest>>::success(Kind<MergeRequest>::items("b")));
        std::shared_ptr<Delivery<MergeRequest>> reload;
        auto first = subscribe(s, loader, false);
        s.api->whileNextListCallIsUnderWay([&] {
            reload = subscribe(s, loader, true);
            s.backgroundQueue->runAll();
            if (!reloadStillWaits)
                reload->subscription.cancel();
            QVERIFY(!store->add(other));
            store->remove(account.id);
        });
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();

        QList<QList<Account>> expected{{account}};
        if (reloadStillWaits)
            expected.append({other});
        QCOMPARE(s.api->mergeRequestCalls(), expected);
        QVERIFY(infoMessages(s).contains(
            QStringLiteral("skip the fetch of merge requests for a replaced account list")));
        if (reloadStillWaits) {
            QCOMPARE(reload->events, QStringList({"list", "finished"}));
            QCOMPARE(reload->lists.first(), Kind<MergeRequest>::items("b"));
        } else {
            QVERIFY(reload->events.isEmpty());
        }
        QCOMPARE(container.mergeRequestFetches.resolve()->callCount(), std::size_t(0));
    }

    // The subscriber that made the call detaches (its tab was switched away):
    // the call goes on for those that joined it, and still lands in the cache.
    void theCallOutlivesTheSubscriberThatMadeIt() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto items = Kind<Repository>::items("a");
        s.api->scriptRepositories(Result<QList<Repository>>::success(items));
        auto maker = subscribe(s, container.repositoryDataLoader.resolve(), false);
        std::shared_ptr<Delivery<Repository>> joined;
        s.api->whileNextListCallIsUnderWay([&] {
            joined = subscribe(s, container.repositoryDataLoader.resolve(), false);
            s.backgroundQueue->runAll();
            maker->subscription.cancel();
        });
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();

        QVERIFY(maker->events.isEmpty());
        QCOMPARE(joined->events, QStringList({"list", "finished"}));
        QCOMPARE(joined->lists.first(), items);
        QCOMPARE(s.api->repositoryCalls().size(), 1);
        QCOMPARE(container.repositoryCache.resolve()->value(RepositoryDataLoader::CacheKey::list),
                 items);
        QCOMPARE(container.repositoryFetches.resolve()->callCount(), std::size_t(0));
    }

    // Many loads of both kinds fetched on several threads at once while the
    // providers hold their answers: one call of each kind, every subscriber
    // answered.
    void loadsOnManyThreadsMakeOneCallOfEachKind() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        s.api->scriptRepositories(Result<QList<Repository>>::success(Kind<Repository>::items("a")));
        s.api->scriptMergeRequests(
            Result<QList<MergeRequest>>::success(Kind<MergeRequest>::items("a")));
        testing::Gate answers;
        std::atomic<int> held = 0;
        for (int call = 0; call < 2; ++call)
            s.api->whileNextListCallIsUnderWay([&] {
                ++held;
                answers.wait();
            });
        QList<std::shared_ptr<Delivery<Repository>>> repositories;
        QList<std::shared_ptr<Delivery<MergeRequest>>> mergeRequests;
        for (int i = 0; i < 20; ++i) {
            repositories.append(subscribe(s, container.repositoryDataLoader.resolve(), false));
            mergeRequests.append(subscribe(s, container.mergeRequestDataLoader.resolve(), false));
        }

        s.backgroundQueue->runDue(); // the subscription steps: every fetch is queued now
        constexpr int threadCount = 4;
        std::atomic<int> idle = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back([&] {
                s.backgroundQueue->runAll();
                ++idle;
            });
        // Two threads are held in the two calls; the others ran every other fetch.
        QTRY_VERIFY_WITH_TIMEOUT(
            held == 2 && idle == threadCount - 2 && s.backgroundQueue->pendingCount() == 0, 60000);
        answers.open();
        for (auto& thread : threads)
            thread.join();
        s.mainQueue->runAll();

        QCOMPARE(s.api->repositoryCalls().size(), 1);
        QCOMPARE(s.api->mergeRequestCalls().size(), 1);
        for (const auto& delivery : repositories)
            QCOMPARE(delivery->events, QStringList({"list", "finished"}));
        for (const auto& delivery : mergeRequests)
            QCOMPARE(delivery->events, QStringList({"list", "finished"}));
    }

    void fetchStartsAfterTheDelayAndDeliversOnTheMainQueue() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        s.api->scriptRepositories(Result<QList<Repository>>::success(Kind<Repository>::items("a")));

        auto delivery = subscribe(s, container.repositoryDataLoader.resolve(), false);
        QCOMPARE(s.backgroundQueue->pendingCount(), std::size_t(1)); // the subscription step
        s.backgroundQueue->runDue();
        QCOMPARE(s.backgroundQueue->pendingCount(), std::size_t(1)); // the fetch, 10 ms on
        s.backgroundQueue->advance(9ms);
        QCOMPARE(s.api->repositoryCalls().size(), 0);
        s.backgroundQueue->advance(1ms);
        QCOMPARE(s.api->repositoryCalls(), QList<QList<Account>>({{account}}));
        QVERIFY(delivery->events.isEmpty()); // nothing until the main queue runs
        QCOMPARE(s.mainQueue->pendingCount(), std::size_t(2));
        s.mainQueue->runAll();
        QCOMPARE(delivery->events, QStringList({"list", "finished"}));
    }

    void cacheLifetime_data() {
        QTest::addColumn<bool>("mergeRequests");
        QTest::newRow("repositories, one day") << false;
        QTest::newRow("merge requests, one hour") << true;
    }
    void cacheLifetime() {
        QFETCH(bool, mergeRequests);
        if (mergeRequests)
            checkLifetime<MergeRequest>();
        else
            checkLifetime<Repository>();
    }

    void reloadBypassesAndReplacesTheEntry() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto loader = container.mergeRequestDataLoader.resolve();
        s.api->scriptMergeRequests(
            Result<QList<MergeRequest>>::success(Kind<MergeRequest>::items("a")));
        s.api->scriptMergeRequests(
            Result<QList<MergeRequest>>::success(Kind<MergeRequest>::items("b")));
        load(s, loader, false);

        auto reloaded = load(s, loader, true);
        QCOMPARE(reloaded->lists, QList<QList<MergeRequest>>({Kind<MergeRequest>::items("b")}));
        QCOMPARE(s.api->mergeRequestCalls().size(), 2);

        auto cached = load(s, loader, false);
        QCOMPARE(cached->lists, QList<QList<MergeRequest>>({Kind<MergeRequest>::items("b")}));
        QCOMPARE(s.api->mergeRequestCalls().size(), 2);
    }

    void emptyListIsCached() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto loader = container.repositoryDataLoader.resolve();
        load(s, loader, false); // the fake answers an empty success
        auto cached = load(s, loader, false);
        QCOMPARE(cached->events, QStringList({"list", "finished"}));
        QVERIFY(cached->lists.first().isEmpty());
        QCOMPARE(s.api->repositoryCalls().size(), 1);
    }

    void incompleteAnswersAreNotCached_data() {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("partial") << true << QStringList{"list", "failed"};
        QTest::newRow("failure") << false << QStringList{"failed"};
    }
    void incompleteAnswersAreNotCached() {
        QFETCH(bool, partial);
        QFETCH(QStringList, events);
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto loader = container.repositoryDataLoader.resolve();
        const auto cache = container.repositoryCache.resolve();
        cache->insert(Kind<Repository>::items("old"), RepositoryDataLoader::CacheKey::list, 60s);
        const auto error = MirevaleAPIError::unauthorized(account);
        s.api->scriptRepositories(
            partial ? Result<QList<Repository>>::partial(Kind<Repository>::items("a"), error)
                    : Result<QList<Repository>>::failure(error));

        auto delivery = load(s, loader, true);
        QCOMPARE(delivery->events, events);
        if (partial)
            QCOMPARE(delivery->lists.first(), Kind<Repository>::items("a"));
        QVERIFY(delivery->error && delivery->error->as<MirevaleAPIError>());
        QCOMPARE(*delivery->error->as<MirevaleAPIError>(), error);
        QVERIFY(!cache->value(RepositoryDataLoader::CacheKey::list));

        // So the next load without reload asks the provider again.
        load(s, loader, false);
        QCOMPARE(s.api->repositoryCalls().size(), 2);
    }

    void pinsMarkedOnEveryDeliveredList() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        const auto loader = container.repositoryDataLoader.resolve();
        const auto items = Kind<Repository>::items("a"); // a1, a2
        s.userDefaults->set(QStringLiteral("pinnedResults.repository"),
                            QStringList({"a2", "gone"}));
        s.api->scriptRepositories(Result<QList<Repository>>::success(items));

        auto fresh = load(s, loader, false);
        QCOMPARE(fresh->lists.first(), pinned(items, {"a2"}));
        // A complete list keeps only the pins it holds.
        QCOMPARE(s.userDefaults->stringArray(QStringLiteral("pinnedResults.repository")),
                 QStringList({"a2"}));

        // The cache holds the list as the provider sent it; pins are marked on delivery.
        QCOMPARE(container.repositoryCache.resolve()->value(RepositoryDataLoader::CacheKey::list),
                 items);
        s.userDefaults->set(QStringLiteral("pinnedResults.repository"), QStringList({"a1"}));
        auto cached = load(s, loader, false);
        QCOMPARE(cached->lists.first(), pinned(items, {"a1"}));

        // A partial list marks pins but drops none: the failed account's are missing.
        s.userDefaults->set(QStringLiteral("pinnedResults.repository"),
                            QStringList({"a1", "other"}));
        s.api->scriptRepositories(Result<QList<Repository>>::partial(
            items.mid(0, 1), MirevaleAPIError::internalError("timeout", account)));
        auto partial = load(s, loader, true);
        QCOMPARE(partial->lists.first(), pinned(items.mid(0, 1), {"a1"}));
        auto stored = s.userDefaults->stringArray(QStringLiteral("pinnedResults.repository"));
        QVERIFY(stored);
        stored->sort();
        QCOMPARE(*stored, QStringList({"a1", "other"}));
    }

    void cancellingDropsPendingDeliveries_data() {
        QTest::addColumn<bool>("beforeTheFetch");
        QTest::newRow("before the fetch ran") << true;
        QTest::newRow("after the fetch sent") << false;
    }
    void cancellingDropsPendingDeliveries() {
        QFETCH(bool, beforeTheFetch);
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        s.api->scriptRepositories(Result<QList<Repository>>::success(Kind<Repository>::items("a")));
        auto delivery = subscribe(s, container.repositoryDataLoader.resolve(), false);

        if (beforeTheFetch) {
            s.backgroundQueue->runDue();
            delivery->subscription.cancel();
        }
        s.backgroundQueue->runAll();
        if (!beforeTheFetch)
            delivery->subscription.cancel();
        s.mainQueue->runAll();

        QVERIFY(delivery->events.isEmpty());
        // The work already scheduled still ran: the provider was asked and the list cached.
        QCOMPARE(s.api->repositoryCalls().size(), 1);
        QCOMPARE(container.repositoryCache.resolve()->value(RepositoryDataLoader::CacheKey::list),
                 Kind<Repository>::items("a"));
    }

    void loaderOutlivesItsHandleUntilTheFetchRan() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        std::weak_ptr<RepositoryDataLoader> weak;
        std::shared_ptr<Delivery<Repository>> delivery;
        {
            // Built as the container builds it, so the test can watch it go.
            auto loader = std::make_shared<RepositoryDataLoader>(
                container.mirevaleAPI.resolve(), container.repositoryCache.resolve(),
                container.repositoryFetches.resolve(), container.accountStore.resolve(),
                container.repositoryPinner.resolve(), container.backgroundQueue.resolve(),
                container.searchLogger());
            weak = loader;
            delivery = subscribe(s, AnyDataLoader<Repository>(std::move(loader)), false);
        }
        s.backgroundQueue->runDue();
        QVERIFY(!weak.expired()); // the scheduled fetch holds it
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();
        QCOMPARE(delivery->events, QStringList({"list", "finished"}));
        QVERIFY(weak.expired());
    }

    // Every resolution builds a loader over the one provider client, cache,
    // account store and pin store of its kind.
    void twoResolutionsShareTheirServices_data() {
        QTest::addColumn<bool>("mergeRequests");
        QTest::newRow("repositories") << false;
        QTest::newRow("merge requests") << true;
    }
    void twoResolutionsShareTheirServices() {
        QFETCH(bool, mergeRequests);
        if (mergeRequests)
            checkTwoResolutionsShare<MergeRequest>();
        else
            checkTwoResolutionsShare<Repository>();
    }

    void logsNeverShowTheToken() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        addAccount(container);
        s.api->scriptRepositories(Result<QList<Repository>>::failure(
            MirevaleAPIError::unexpectedResponse(account, "bad gateway")));
        load(s, container.repositoryDataLoader.resolve(), false);
        for (const auto& message : s.logs->messages())
            QVERIFY2(!message.contains(account.token), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(ResultDataLoaderTest)
#include "ResultDataLoaderTest.moc"
