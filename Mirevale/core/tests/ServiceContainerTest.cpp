#include "core/services/ServiceContainer.hpp"

#include "testing/FakeServices.hpp"

#include <QTest>

using namespace mirevale;
using mirevale::testing::FakeServices;

class ServiceContainerTest : public QObject {
    Q_OBJECT

private slots:
    void nothingIsMadeBeforeItsFirstResolution() {
        FakeServices s;
        ServiceContainer c(s.facilities());
        QVERIFY(s.made->isEmpty());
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
        QCOMPARE(c.userDefaults.resolve(), c.userDefaults.resolve());
        QCOMPARE(c.mainQueue.resolve(), c.mainQueue.resolve());
        QCOMPARE(c.backgroundQueue.resolve(), c.backgroundQueue.resolve());
        // The fakes hand out one object each: what counts is how often they were asked.
        for (const char* facility : {"keychainWrapper", "mirevaleAPI", "notificationCenter",
                                     "userDefaults", "mainQueue", "backgroundQueue"})
            QVERIFY2(s.made->count(QLatin1String(facility)) == 1, facility);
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
