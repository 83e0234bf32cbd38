#include "core/services/ServiceContainer.hpp"

#include "testing/FakeServices.hpp"

#include <QTest>

using namespace mirevale;
using mirevale::testing::FakeServices;

class ServiceContainerTest : public QObject {
    Q_OBJECT

private slots:
    void scopes() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        const QList<std::pair<QString, ServiceScope>> expected = {
            {"accountStorage", ServiceScope::single},
            {"accountStore", ServiceScope::single},
            {"mirevaleAPI", ServiceScope::single},
            {"repositoryCache", ServiceScope::single},
            {"mergeRequestCache", ServiceScope::single},
            {"repositoryPinner", ServiceScope::single},
            {"mergeRequestPinner", ServiceScope::single},
            {"repositoryDataLoader", ServiceScope::newEachTime},
            {"mergeRequestDataLoader", ServiceScope::newEachTime},
            {"notificationCenter", ServiceScope::single},
            {"userDefaults", ServiceScope::single},
            {"updaterController", ServiceScope::single},
            {"userSettings", ServiceScope::single},
            {"mainQueue", ServiceScope::single},
            {"backgroundQueue", ServiceScope::single},
        };
        const QList<std::pair<QString, ServiceScope>> actual = {
            {c.accountStorage.name(), c.accountStorage.scope()},
            {c.accountStore.name(), c.accountStore.scope()},
            {c.mirevaleAPI.name(), c.mirevaleAPI.scope()},
            {c.repositoryCache.name(), c.repositoryCache.scope()},
            {c.mergeRequestCache.name(), c.mergeRequestCache.scope()},
            {c.repositoryPinner.name(), c.repositoryPinner.scope()},
            {c.mergeRequestPinner.name(), c.mergeRequestPinner.scope()},
            {c.repositoryDataLoader.name(), c.repositoryDataLoader.scope()},
            {c.mergeRequestDataLoader.name(), c.mergeRequestDataLoader.scope()},
            {c.notificationCenter.name(), c.notificationCenter.scope()},
            {c.userDefaults.name(), c.userDefaults.scope()},
            {c.updaterController.name(), c.updaterController.scope()},
            {c.userSettings.name(), c.userSettings.scope()},
            {c.mainQueue.name(), c.mainQueue.scope()},
            {c.backgroundQueue.name(), c.backgroundQueue.scope()},
        };
        QCOMPARE(actual, expected);
    }

    void nothingIsMadeBeforeItsFirstResolution() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        QVERIFY(s.made->isEmpty());
        QVERIFY(!c.accountStore.hasInstance());
    }

    void singleInstancesAreShared() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        QCOMPARE(c.accountStore.resolve(), c.accountStore.resolve());
        QCOMPARE(c.accountStorage.resolve(), c.accountStorage.resolve());
        QCOMPARE(c.mirevaleAPI.resolve(), c.mirevaleAPI.resolve());
        QCOMPARE(c.repositoryCache.resolve(), c.repositoryCache.resolve());
        QCOMPARE(c.mergeRequestCache.resolve(), c.mergeRequestCache.resolve());
        QCOMPARE(c.notificationCenter.resolve(), c.notificationCenter.resolve());
        QCOMPARE(c.userSettings.resolve(), c.userSettings.resolve());
        QCOMPARE(s.made->count("keychainWrapper"), 1);
        QCOMPARE(s.made->count("mirevaleAPI"), 1);
        QCOMPARE(s.made->count("notificationCenter"), 1);
    }

    void firstAccountStoreResolutionReadsNoKeychain() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        const auto store = c.accountStore.resolve();
        QCOMPARE(*s.made, QStringList({"keychainWrapper"}));
        QVERIFY(s.keychain->calls().isEmpty());
        QVERIFY(store->accounts().isEmpty());
    }

    void settingsAndPinnersShareTheUserDefaults() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        const auto settings = c.userSettings.resolve();
        auto repositoryPinner = c.repositoryPinner.resolve();
        auto mergeRequestPinner = c.mergeRequestPinner.resolve();
        QCOMPARE(s.made->count("userDefaults"), 1);
        QCOMPARE(settings->userDefaults(), c.userDefaults.resolve());

        repositoryPinner.addPin(Repository{"r1", "owner/one", "https://example.com/one"});
        QCOMPARE(s.userDefaults->stringArray("pinnedResults.repository"), QStringList({"r1"}));
        // Every resolution of a pinner is the same store.
        c.repositoryPinner.resolve().removePin(Repository{"r1", "owner/one", "https://x"});
        QCOMPARE(s.userDefaults->stringArray("pinnedResults.repository"), QStringList());
        Q_UNUSED(mergeRequestPinner);
    }

    void loaderResolutionOrder() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        const auto loader = c.repositoryDataLoader.resolve();
        QCOMPARE(*s.made, QStringList({"mirevaleAPI", "keychainWrapper", "userDefaults",
                                       "backgroundQueue"}));
        s.made->clear();
        const auto other = c.mergeRequestDataLoader.resolve();
        QVERIFY(s.made->isEmpty()); // everything it needs exists already
    }

    void loadersAreNewAtEachResolution_data() {
        QTest::addColumn<bool>("mergeRequests");
        QTest::newRow("repositories") << false;
        QTest::newRow("merge requests") << true;
    }
    void loadersAreNewAtEachResolution() {
        QFETCH(bool, mergeRequests);
        FakeServices s;
        ServiceContainer c(s.facilities());
        auto check = [](const auto& one, const auto& two) {
            QVERIFY(one && two);
            QVERIFY(one != two);
            QCOMPARE(one->cache(), two->cache());
            QCOMPARE(one->mirevaleAPI(), two->mirevaleAPI());
            QCOMPARE(one->accountStore(), two->accountStore());
        };
        if (mergeRequests)
            check(c.mergeRequestDataLoader.resolve().loader<MergeRequestDataLoader>(),
                  c.mergeRequestDataLoader.resolve().loader<MergeRequestDataLoader>());
        else
            check(c.repositoryDataLoader.resolve().loader<RepositoryDataLoader>(),
                  c.repositoryDataLoader.resolve().loader<RepositoryDataLoader>());
        QVERIFY(!c.repositoryDataLoader.hasInstance());
        QVERIFY(!c.mergeRequestDataLoader.resolve().loader<RepositoryDataLoader>());
    }

    void updaterStartsOnItsFirstResolution() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        QVERIFY(s.updaters->isEmpty());
        const auto updater = c.updaterController.resolve();
        QCOMPARE(s.updaters->size(), 1);
        QCOMPARE(s.updaters->first()->starts.load(), 1);
        QCOMPARE(c.updaterController.resolve(), updater);
        QCOMPARE(s.updaters->first()->starts.load(), 1);
    }
};

QTEST_GUILESS_MAIN(ServiceContainerTest)
#include "ServiceContainerTest.moc"
