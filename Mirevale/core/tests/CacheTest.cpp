#include "core/results/Cache.hpp"

#include "testing/FakeClock.hpp"

#include <QStringList>
#include <QTest>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using mirevale::Cache;
using mirevale::testing::FakeClock;

namespace {

enum class Key { list, other };
using TextCache = Cache<Key, QStringList>;

} // namespace

class CacheTest : public QObject {
    Q_OBJECT

private slots:
    void missingKeyIsAMiss() {
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        QVERIFY(!cache.value(Key::list));
    }

    void lifetime_data() {
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<bool>("hit");
        QTest::newRow("day, at once") << 86400 << 0 << true;
        QTest::newRow("day, one second before") << 86400 << 86399 << true;
        QTest::newRow("day, at the instant") << 86400 << 86400 << false;
        QTest::newRow("hour, one second before") << 3600 << 3599 << true;
        QTest::newRow("hour, at the instant") << 3600 << 3600 << false;
        QTest::newRow("hour, after") << 3600 << 3601 << false;
        QTest::newRow("no lifetime") << 0 << 0 << false;
    }
    void lifetime() {
        QFETCH(int, lifetime);
        QFETCH(int, elapsed);
        QFETCH(bool, hit);
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        cache.insert({"a", "b"}, Key::list, std::chrono::seconds(lifetime));
        clock.advance(std::chrono::seconds(elapsed));

        const auto value = cache.value(Key::list);
        QCOMPARE(value.has_value(), hit);
        if (hit)
            QCOMPARE(*value, QStringList({"a", "b"}));
    }

    void expiredEntryIsDropped() {
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        cache.insert({"a"}, Key::list, 3600s);
        clock.advance(3600s);
        QVERIFY(!cache.value(Key::list));

        // Had the expired entry stayed, a clock set back would find it again.
        clock.advance(-10s);
        QVERIFY(!cache.value(Key::list));
    }

    void insertReplacesTheEntryAndItsLifetime() {
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        cache.insert({"old"}, Key::list, 3600s);
        clock.advance(3000s);
        cache.insert({"new"}, Key::list, 3600s);
        clock.advance(3000s);
        QCOMPARE(cache.value(Key::list), QStringList({"new"}));
    }

    void keysAreSeparate() {
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        cache.insert({"a"}, Key::list, 60s);
        QVERIFY(!cache.value(Key::other));
        cache.insert({"b"}, Key::other, 60s);
        QCOMPARE(cache.value(Key::list), QStringList({"a"}));
        QCOMPARE(cache.value(Key::other), QStringList({"b"}));
    }

    void removeValue() {
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        cache.insert({"a"}, Key::list, 60s);
        cache.removeValue(Key::list);
        QVERIFY(!cache.value(Key::list));
        cache.removeValue(Key::list); // nothing there: no effect
        QVERIFY(!cache.value(Key::list));
    }

    void emptyListIsAValue() {
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        cache.insert({}, Key::list, 60s);
        const auto value = cache.value(Key::list);
        QVERIFY(value.has_value());
        QVERIFY(value->isEmpty());
    }

    void systemClockByDefault() {
        TextCache cache;
        cache.insert({"a"}, Key::list, 3600s);
        QCOMPARE(cache.value(Key::list), QStringList({"a"}));
    }

    // Readers always see a whole list, whichever writer came last.
    void severalThreadsAtOnce() {
        FakeClock clock;
        TextCache cache([&clock] { return clock.now(); });
        const QStringList first(100, QStringLiteral("first"));
        const QStringList second(100, QStringLiteral("second"));
        std::atomic<int> torn = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2000; ++i) {
                    if (i % 3 == 0)
                        cache.insert(t % 2 ? first : second, Key::list, 60s);
                    else if (i % 7 == 0)
                        cache.removeValue(Key::list);
                    else if (const auto value = cache.value(Key::list);
                             value && *value != first && *value != second)
                        ++torn;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(torn.load(), 0);
    }
};

QTEST_GUILESS_MAIN(CacheTest)
#include "CacheTest.moc"
