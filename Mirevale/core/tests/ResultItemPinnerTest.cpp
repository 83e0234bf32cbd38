#include "core/logging/Log.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/results/AnyResultItemPinner.hpp"
#include "core/results/DefaultResultItemPinner.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryUserDefaults.hpp"

#include <QtTest>
#include <thread>
#include <vector>

using namespace mirevale;

namespace {

Repository repository(const QString& id) {
    return Repository{id, QStringLiteral("team/") + id,
                      QStringLiteral("https://example.test/") + id};
}

QStringList ids(const QList<Repository>& items, bool pinned) {
    QStringList result;
    for (const Repository& item : items) {
        if (item.pinned == pinned)
            result.append(item.id);
    }
    return result;
}

const QString repositoryKey = QStringLiteral("pinnedResults.repository");

} // namespace

class ResultItemPinnerTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<testing::InMemoryUserDefaults> defaults;
    std::shared_ptr<testing::CapturingLogSink> sink;

    DefaultResultItemPinner<Repository> makePinner() {
        return DefaultResultItemPinner<Repository>(defaults, Log::search(sink));
    }
    QStringList stored(const QString& key = repositoryKey) const {
        QStringList list = defaults->object(key).toStringList();
        list.sort();
        return list;
    }

private slots:
    void init() {
        defaults = std::make_shared<testing::InMemoryUserDefaults>();
        sink = std::make_shared<testing::CapturingLogSink>();
    }

    void keysNameTheKind() {
        QCOMPARE(DefaultResultItemPinner<Repository>::storageKey(), repositoryKey);
        QCOMPARE(DefaultResultItemPinner<MergeRequest>::storageKey(),
                 QStringLiteral("pinnedResults.mergeRequest"));
    }

    void noKeyLeavesTheListAndStoresNothingPinned() {
        auto pinner = makePinner();
        const QList<Repository> items{repository("a"), repository("b")};
        QCOMPARE(pinner.synchronize(items, ResultListCompleteness::complete), items);
        QVERIFY(defaults->object(repositoryKey).isValid());
        QVERIFY(stored().isEmpty());
        QCOMPARE(
            sink->messages(),
            (QStringList{"get pinned item IDs from user defaults (key: pinnedResults.repository): "
                         "none",
                         "synchronize all matching item IDs and save to user defaults (key: "
                         "pinnedResults.repository): <private>"}));
        for (const auto& entry : sink->entries()) {
            QCOMPARE(entry.level, LogLevel::debug);
            QCOMPARE(entry.category, QStringLiteral("search"));
        }
    }

    void completeListMarksAndPrunes() {
        defaults->set(repositoryKey, QStringList{"A", "B"});
        auto pinner = makePinner();
        const auto marked = pinner.synchronize({repository("B"), repository("C")},
                                               ResultListCompleteness::complete);
        QCOMPARE(ids(marked, true), QStringList{"B"});
        QCOMPARE(ids(marked, false), QStringList{"C"});
        QCOMPARE(stored(), QStringList{"B"});
        QCOMPARE(sink->messages().first(),
                 QStringLiteral("get pinned item IDs from user defaults (key: "
                                "pinnedResults.repository): <private>"));
    }

    void partialListMarksButKeepsStoredPins() {
        defaults->set(repositoryKey, QStringList{"A", "B"});
        auto pinner = makePinner();
        const auto marked =
            pinner.synchronize({repository("B"), repository("C")}, ResultListCompleteness::partial);
        QCOMPARE(ids(marked, true), QStringList{"B"});
        QCOMPARE(ids(marked, false), QStringList{"C"});
        QCOMPARE(stored(), (QStringList{"A", "B"}));
        // An empty partial list (every account failed but one with no items) keeps them too.
        QVERIFY(pinner.synchronize({}, ResultListCompleteness::partial).isEmpty());
        QCOMPARE(stored(), (QStringList{"A", "B"}));
    }

    void repeatedIdIsPinnedTwiceAndStoredOnce() {
        defaults->set(repositoryKey, QStringList{"A"});
        auto pinner = makePinner();
        const auto marked = pinner.synchronize({repository("A"), repository("A")},
                                               ResultListCompleteness::complete);
        QCOMPARE(ids(marked, true), (QStringList{"A", "A"}));
        QCOMPARE(defaults->object(repositoryKey).toStringList(), QStringList{"A"});
    }

    void malformedValueReadsAsNothingPinned_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("number") << QVariant(5);
        QTest::newRow("list with a number") << QVariant(QVariantList{QStringLiteral("A"), 3});
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("A"), 1}});
    }
    void malformedValueReadsAsNothingPinned() {
        QFETCH(QVariant, value);
        defaults->set(repositoryKey, value);
        auto pinner = makePinner();
        QVERIFY(pinner.pinnedIDs().isEmpty());
        pinner.addPin(repository("B"));
        QCOMPARE(defaults->object(repositoryKey).toStringList(), QStringList{"B"});
    }

    void addAndRemovePins() {
        auto pinner = makePinner();
        pinner.addPin(repository("A"));
        pinner.addPin(repository("B"));
        QCOMPARE(stored(), (QStringList{"A", "B"}));
        pinner.removePin(repository("A"));
        QCOMPARE(stored(), QStringList{"B"});
        QVERIFY(sink->messages().contains(
            "add new pinned item ID to user defaults (key: pinnedResults.repository): "
            "<private>"));
        QVERIFY(sink->messages().contains("remove existing pinned item ID from user defaults (key: "
                                          "pinnedResults.repository): <private>"));
    }

    void pinningAgainLogsNothingAndStoresTheSameSet() {
        defaults->set(repositoryKey, QStringList{"A"});
        auto pinner = makePinner();
        pinner.addPin(repository("A"));
        pinner.removePin(repository("Z"));
        QCOMPARE(sink->messages().size(), 2); // the two reads only
        QCOMPARE(stored(), QStringList{"A"});
    }

    void typeErasedPinnerForwards() {
        defaults->set(QStringLiteral("pinnedResults.mergeRequest"), QStringList{"m1"});
        const AnyResultItemPinner<MergeRequest> pinner(
            DefaultResultItemPinner<MergeRequest>(defaults, Log::search(sink)));
        MergeRequest first{QStringLiteral("m1"), QStringLiteral("Fix"), QStringLiteral("u"),
                           QStringLiteral("team/r"), true};
        MergeRequest second = first;
        second.id = QStringLiteral("m2");
        const auto marked = pinner.synchronize({first, second}, ResultListCompleteness::complete);
        QVERIFY(marked.at(0).pinned);
        QCOMPARE(marked.at(0).section(), MergeRequest::Section::pinned);
        QVERIFY(!marked.at(1).pinned);
        pinner.addPin(second);
        pinner.removePin(first);
        QCOMPARE(stored(QStringLiteral("pinnedResults.mergeRequest")), QStringList{"m2"});
    }

    void concurrentChangesAreNotLost() {
        auto pinner = makePinner();
        constexpr int writers = 8;
        constexpr int pinsEach = 40;
        std::vector<std::thread> threads;
        for (int writer = 0; writer < writers; ++writer) {
            threads.emplace_back([pinner, writer]() mutable {
                for (int i = 0; i < pinsEach; ++i)
                    pinner.addPin(repository(QStringLiteral("%1-%2").arg(writer).arg(i)));
            });
        }
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(stored().size(), writers * pinsEach);
    }
};

QTEST_GUILESS_MAIN(ResultItemPinnerTest)
#include "ResultItemPinnerTest.moc"
