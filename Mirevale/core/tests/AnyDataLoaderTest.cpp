#include "core/results/AnyDataLoader.hpp"

#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/results/DataLoaderError.hpp"

#include <QTest>
#include <memory>

using namespace mirevale;

namespace {

// A loader that sends the flag it was given back as one repository.
struct EchoLoader {
    using Item = Repository;
    LoadPublisher<Repository> load(bool reloadCache) {
        ++loads;
        return LoadPublisher<Repository>(
            [reloadCache](std::shared_ptr<LoadPublisher<Repository>::Subject> subject) {
                subject->send({Repository{reloadCache ? "reload" : "cached", "n", "u"}});
                subject->finish();
            });
    }
    int loads = 0;
};
static_assert(ResultItemDataLoader<EchoLoader>);

} // namespace

class AnyDataLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void forwardsTheFlagAndKeepsTheLoader() {
        auto echo = std::make_shared<EchoLoader>();
        std::weak_ptr<EchoLoader> weak = echo;
        QList<Repository> received;
        {
            const AnyDataLoader<Repository> loader(std::move(echo));
            for (const bool reload : {false, true}) {
                auto subscription =
                    loader.load(reload).sink([&](QList<Repository> items) { received += items; },
                                             [](std::optional<AnyError>) {});
            }
            QVERIFY(!weak.expired());
            QCOMPARE(weak.lock()->loads, 2);
        }
        QVERIFY(weak.expired());
        QCOMPARE(received.size(), 2);
        QCOMPARE(received[0].id, QStringLiteral("cached"));
        QCOMPARE(received[1].id, QStringLiteral("reload"));
    }

    void typeNameForLogs() {
        QCOMPARE(AnyDataLoader<Repository>::typeName(),
                 QStringLiteral("AnyDataLoader<Repository>"));
        QCOMPARE(AnyDataLoader<MergeRequest>::typeName(),
                 QStringLiteral("AnyDataLoader<MergeRequest>"));
    }

    void dataLoaderError() {
        const DataLoaderError error = DataLoaderError::noAccounts;
        QCOMPARE(error, DataLoaderError(DataLoaderError::noAccounts));
        QCOMPARE(qHash(error), qHash(DataLoaderError(DataLoaderError::noAccounts)));
        QCOMPARE(error.description(), QStringLiteral("no accounts"));
        // Loads end with it as their error.
        const AnyError any(error);
        QVERIFY(any.as<DataLoaderError>());
        QCOMPARE(*any.as<DataLoaderError>(), DataLoaderError::noAccounts);
        QCOMPARE(any.description(), QStringLiteral("no accounts"));
    }
};

QTEST_GUILESS_MAIN(AnyDataLoaderTest)
#include "AnyDataLoaderTest.moc"
