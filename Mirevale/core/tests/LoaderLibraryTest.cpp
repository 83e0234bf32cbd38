#include "LoopbackServer.hpp"
#include "core/HTTPMirevaleAPI.hpp"
#include "core/ServiceContainer.hpp"
#include "platform/BackgroundQueue.hpp"
#include "platform/DesktopFacilities.hpp"
#include "platform/MainQueue.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryKeychain.hpp"
#include "testing/InMemoryUserDefaults.hpp"

#include <QTest>
#include <QThread>

using namespace mirevale;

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
            response.set_content(
                R"({"data":{"viewer":{"repositories":{"nodes":[)"
                R"({"id":"R_1","nameWithOwner":"octo/hello","url":"https://github.com/octo/hello"}],)"
                R"("pageInfo":{"endCursor":null,"hasNextPage":false},"totalCount":1}}}})",
                "application/json");
        });

        auto facilities = platform::desktopFacilities();
        facilities.keychainWrapper = [] { return std::make_shared<testing::InMemoryKeychain>(); };
        facilities.userDefaults = [] { return std::make_shared<testing::InMemoryUserDefaults>(); };
        facilities.logSink = std::make_shared<testing::CapturingLogSink>();
        ServiceContainer container(facilities);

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
};

QTEST_GUILESS_MAIN(LoaderLibraryTest)
#include "LoaderLibraryTest.moc"
