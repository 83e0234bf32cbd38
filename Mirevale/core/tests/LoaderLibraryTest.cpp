#include "LoopbackServer.hpp"
#include "core/provider/HTTPMirevaleAPI.hpp"
#include "core/services/ServiceContainer.hpp"
#include "platform/DesktopFacilities.hpp"
#include "platform/queues/BackgroundQueue.hpp"
#include "platform/queues/MainQueue.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/Gate.hpp"
#include "testing/InMemoryKeychain.hpp"
#include "testing/InMemoryUserDefaults.hpp"

#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace mirevale;

namespace {

using testing::Gate;

const char* const oneRepository =
    R"({"data":{"viewer":{"repositories":{"nodes":[)"
    R"({"id":"R_1","nameWithOwner":"octo/hello","url":"https://github.com/octo/hello"}],)"
    R"("pageInfo":{"endCursor":null,"hasNextPage":false},"totalCount":1}}}})";

ServiceContainer::Facilities loopbackFacilities() {
    auto facilities = platform::desktopFacilities();
    facilities.keychainWrapper = [] { return std::make_shared<testing::InMemoryKeychain>(); };
    facilities.userDefaults = [] { return std::make_shared<testing::InMemoryUserDefaults>(); };
    facilities.logSink = std::make_shared<testing::CapturingLogSink>();
    return facilities;
}

} // namespace

// A load through the real provider library, against a loopback server that
// plays GitHub's GraphQL endpoint, on the real main and background queues.
class LoaderLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void loadDeliversRepositoriesOnTheMainThread() {
        mirevale::testing::LoopbackServer server;
        server.handle([](const httplib::Request& request, httplib::Response& response) {
            if (request.method != "POST" || request.path != "/graphql") {
                response.status = 404;
                return;
            }
            response.set_content(oneRepository, "application/json");
        });

        ServiceContainer container(loopbackFacilities());

        const Account account(Account::Provider::github,
                              QUrl(QString::fromStdString(server.baseURL())), QString(),
                              QStringLiteral("loopback-token"));
        QVERIFY(!container.accountStore.resolve()->add(account));

        QList<Repository> received;
        QThread* deliveryThread = nullptr;
        std::optional<std::optional<AnyError>> completion;
        const auto subscription =
            container.repositoryDataLoader.resolve()
                .load(false)
                .subscribeOn(container.backgroundQueue.resolve())
                .receiveOn(container.mainQueue.resolve())
                .sink(
                    [&](QList<Repository> items) {
                        received = items;
                        deliveryThread = QThread::currentThread();
                    },
                    [&](std::optional<AnyError> outcome) { completion = outcome; });

        QTRY_VERIFY_WITH_TIMEOUT(completion.has_value(), 30000);
        const QString failure = *completion ? (*completion)->description() : QString();
        QVERIFY2(!*completion, qPrintable(failure));
        QCOMPARE(deliveryThread, QThread::currentThread());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().name, QStringLiteral("octo/hello"));
        QCOMPARE(received.first().url, QStringLiteral("https://github.com/octo/hello"));
        QVERIFY(!received.first().id.isEmpty());
        QVERIFY(!received.first().pinned);

        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests.front().path, std::string("/graphql"));
    }

    // A subscription cancelled while the library waits for the provider lets
    // go of its handlers at once; the load itself runs on, fills the cache,
    // and delivers nothing.
    void cancelReleasesTheHandlersWhileTheLoadRuns() {
        auto gate = std::make_shared<Gate>();
        std::atomic<bool> asked = false;
        mirevale::testing::LoopbackServer server;
        server.handle([gate, &asked](const httplib::Request&, httplib::Response& response) {
            asked = true;
            gate->wait();
            response.set_content(oneRepository, "application/json");
        });
        const auto openGate = qScopeGuard([gate] { gate->open(); });

        ServiceContainer container(loopbackFacilities());
        QVERIFY(!container.accountStore.resolve()->add(
            Account(Account::Provider::github, QUrl(QString::fromStdString(server.baseURL())),
                    QString(), QStringLiteral("loopback-token"))));
        const auto cache = container.repositoryCache.resolve();

        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> handlersHold = held;
        std::weak_ptr<RepositoryDataLoader> loadRuns;
        std::atomic<int> delivered = 0;
        Cancellable subscription;
        {
            // Built as the container builds it, so the test can watch it go.
            auto made = std::make_shared<RepositoryDataLoader>(
                container.mirevaleAPI.resolve(), cache, container.repositoryFetches.resolve(),
                container.accountStore.resolve(), container.repositoryPinner.resolve(),
                container.backgroundQueue.resolve(), container.searchLogger());
            loadRuns = made;
            const AnyDataLoader<Repository> loader(std::move(made));
            subscription = loader.load(false)
                               .subscribeOn(container.backgroundQueue.resolve())
                               .receiveOn(container.mainQueue.resolve())
                               .sink([held, &delivered](QList<Repository>) { ++delivered; },
                                     [held, &delivered](std::optional<AnyError>) { ++delivered; });
        }
        held.reset();

        QTRY_VERIFY_WITH_TIMEOUT(asked.load(), 30000);
        QVERIFY(!handlersHold.expired());
        subscription.cancel();
        QVERIFY(handlersHold.expired());
        QVERIFY(!loadRuns.expired()); // the load is still waiting for the server

        gate->open();
        // The scheduled fetch keeps the loader until it has delivered.
        QTRY_VERIFY_WITH_TIMEOUT(loadRuns.expired(), 30000);
        QVERIFY(cache->value(RepositoryDataLoader::CacheKey::list).has_value());
        // Whatever it sent to the main queue is there before this marker.
        bool markerRan = false;
        container.mainQueue.resolve()->async([&markerRan] { markerRan = true; });
        QTRY_VERIFY(markerRan);
        QCOMPARE(delivered.load(), 0);
    }
};

QTEST_GUILESS_MAIN(LoaderLibraryTest)
#include "LoaderLibraryTest.moc"
