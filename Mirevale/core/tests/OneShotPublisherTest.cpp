#include "core/support/OneShotPublisher.hpp"

#include "testing/ManualQueue.hpp"

#include <QScopeGuard>
#include <QStringList>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using mirevale::Cancellable;
using mirevale::testing::ManualQueue;

namespace {

struct TestError {
    QString text;
};
using Publisher = mirevale::OneShotPublisher<QString, TestError>;

// What a subscriber saw, in order: "value:x", "finished" or "failed:x".
struct Recorder {
    QStringList events;

    Cancellable subscribe(const Publisher& publisher) {
        return publisher.sink([this](QString value) { events << "value:" + value; },
                              [this](Publisher::Completion completion) {
                                  events << (completion ? "failed:" + completion->text
                                                        : QStringLiteral("finished"));
                              });
    }
};

// A step that sends what it is given, at once.
Publisher sending(QStringList values, std::optional<TestError> error, int* runs = nullptr) {
    return Publisher([=](std::shared_ptr<Publisher::Subject> subject) {
        if (runs)
            ++*runs;
        for (const auto& value : values)
            subject->send(value);
        if (error)
            subject->fail(*error);
        else
            subject->finish();
    });
}

} // namespace

class OneShotPublisherTest : public QObject {
    Q_OBJECT

private slots:
    void deferredUntilSubscribed() {
        int runs = 0;
        const Publisher publisher = sending({"a"}, std::nullopt, &runs);
        QCOMPARE(runs, 0);
        Recorder recorder;
        auto subscription = recorder.subscribe(publisher);
        QCOMPARE(runs, 1);
        QCOMPARE(recorder.events, QStringList({"value:a", "finished"}));
    }

    void outcomes_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("list") << QStringList{"a"} << QString()
                              << QStringList{"value:a", "finished"};
        QTest::newRow("partial list then error")
            << QStringList{"a"} << "boom" << QStringList{"value:a", "failed:boom"};
        QTest::newRow("error alone") << QStringList{} << "boom" << QStringList{"failed:boom"};
    }
    void outcomes() {
        QFETCH(QStringList, values);
        QFETCH(QString, error);
        QFETCH(QStringList, events);
        auto main = std::make_shared<ManualQueue>();
        auto background = std::make_shared<ManualQueue>();
        const auto publisher =
            sending(values, error.isEmpty() ? std::nullopt : std::optional(TestError{error}))
                .subscribeOn(background)
                .receiveOn(main);

        Recorder recorder;
        auto subscription = recorder.subscribe(publisher);
        QVERIFY(recorder.events.isEmpty());
        QCOMPARE(main->runAll(), std::size_t(0)); // nothing before the subscription step ran
        QCOMPARE(background->runAll(), std::size_t(1));
        QVERIFY(recorder.events.isEmpty()); // delivered on the receiving queue only
        main->runAll();
        QCOMPARE(recorder.events, events);
    }

    void subscribesOnItsQueueThread() {
        auto background = std::make_shared<ManualQueue>();
        std::thread::id stepThread;
        const auto publisher = Publisher([&](std::shared_ptr<Publisher::Subject> subject) {
                                   stepThread = std::this_thread::get_id();
                                   subject->finish();
                               }).subscribeOn(background);
        Recorder recorder;
        auto subscription = recorder.subscribe(publisher);
        std::thread driver([&] { background->runAll(); });
        driver.join();
        QVERIFY(stepThread != std::this_thread::get_id());
        QCOMPARE(recorder.events, QStringList({"finished"}));
    }

    void cancellingDropsQueuedDeliveries() {
        auto main = std::make_shared<ManualQueue>();
        auto background = std::make_shared<ManualQueue>();
        const auto publisher =
            sending({"a"}, TestError{"boom"}).subscribeOn(background).receiveOn(main);
        Recorder recorder;
        auto subscription = recorder.subscribe(publisher);
        background->runAll();
        QCOMPARE(main->pendingCount(), std::size_t(2));
        subscription.cancel();
        QVERIFY(!subscription.isActive());
        main->runAll();
        QVERIFY(recorder.events.isEmpty());
    }

    void cancellingBeforeTheStepStillRunsIt() {
        auto main = std::make_shared<ManualQueue>();
        auto background = std::make_shared<ManualQueue>();
        int runs = 0;
        const auto publisher =
            sending({"a"}, std::nullopt, &runs).subscribeOn(background).receiveOn(main);
        Recorder recorder;
        recorder.subscribe(publisher).cancel();
        background->runAll();
        main->runAll();
        QCOMPARE(runs, 1); // work already scheduled runs to its end
        QVERIFY(recorder.events.isEmpty());
    }

    void releasingTheHandleCancels() {
        auto main = std::make_shared<ManualQueue>();
        const auto publisher = sending({"a"}, std::nullopt).receiveOn(main);
        Recorder recorder;
        { auto subscription = recorder.subscribe(publisher); }
        main->runAll();
        QVERIFY(recorder.events.isEmpty());

        // Replacing a handle cancels the subscription it held.
        Recorder first;
        Recorder second;
        Cancellable handle = first.subscribe(publisher);
        handle = second.subscribe(publisher);
        main->runAll();
        QVERIFY(first.events.isEmpty());
        QCOMPARE(second.events, QStringList({"value:a", "finished"}));
    }

    void nothingAfterTheCompletion() {
        const Publisher publisher([](std::shared_ptr<Publisher::Subject> subject) {
            subject->send("a");
            subject->finish();
            QVERIFY(subject->isCompleted());
            subject->send("b");
            subject->fail(TestError{"late"});
            subject->finish();
        });
        Recorder recorder;
        auto subscription = recorder.subscribe(publisher);
        QCOMPARE(recorder.events, QStringList({"value:a", "finished"}));
    }

    void eachSubscriptionHasItsOwnRun() {
        auto main = std::make_shared<ManualQueue>();
        int runs = 0;
        const auto publisher = sending({"a"}, std::nullopt, &runs).receiveOn(main);
        Recorder first;
        Recorder second;
        auto one = first.subscribe(publisher);
        auto two = second.subscribe(publisher);
        main->runAll();
        QCOMPARE(runs, 2);
        QCOMPARE(first.events, QStringList({"value:a", "finished"}));
        QCOMPARE(second.events, QStringList({"value:a", "finished"}));
    }

    // A step that sends later still reaches the subscriber: it was attached first.
    void receiverAttachedBeforeTheStepSends() {
        auto background = std::make_shared<ManualQueue>();
        auto main = std::make_shared<ManualQueue>();
        const auto publisher = Publisher([background](std::shared_ptr<Publisher::Subject> subject) {
                                   background->asyncAfter(std::chrono::milliseconds(10), [subject] {
                                       subject->send("late");
                                       subject->finish();
                                   });
                               })
                                   .subscribeOn(background)
                                   .receiveOn(main);
        Recorder recorder;
        auto subscription = recorder.subscribe(publisher);
        background->runAll();
        main->runAll();
        QCOMPARE(recorder.events, QStringList({"value:late", "finished"}));
    }

    // What the handlers hold goes with the cancel, not with the end of the
    // work, which may be a long load.
    void cancellingReleasesTheHandlers() {
        auto main = std::make_shared<ManualQueue>();
        auto background = std::make_shared<ManualQueue>();
        int runs = 0;
        const auto publisher =
            sending({"a"}, std::nullopt, &runs).subscribeOn(background).receiveOn(main);
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        int delivered = 0;
        Cancellable subscription =
            publisher.sink([held, &delivered](QString) { ++delivered; },
                           [held, &delivered](Publisher::Completion) { ++delivered; });
        held.reset();
        QVERIFY(!watch.expired());
        subscription.cancel();
        QVERIFY(watch.expired());
        QCOMPARE(runs, 0); // the work has not even started

        background->runAll();
        main->runAll();
        QCOMPARE(runs, 1);
        QCOMPARE(delivered, 0);
    }

    void completionReleasesTheHandlers() {
        auto main = std::make_shared<ManualQueue>();
        const auto publisher = sending({"a"}, std::nullopt).receiveOn(main);
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        QStringList events;
        Cancellable subscription = publisher.sink(
            [held, &events](QString value) { events << value; },
            [held, &events](Publisher::Completion) { events << QStringLiteral("finished"); });
        held.reset();
        main->runAll();
        QCOMPARE(events, QStringList({"a", "finished"}));
        QVERIFY(subscription.isActive());
        QVERIFY(watch.expired());
    }

    // A handler that ends its own subscription: nothing more reaches it, and
    // it is not released while it runs.
    void handlerCancelsItsOwnSubscription() {
        auto main = std::make_shared<ManualQueue>();
        const auto publisher = sending({"a"}, std::nullopt).receiveOn(main);
        auto held = std::make_shared<QString>(QStringLiteral("held"));
        const std::weak_ptr<QString> watch = held;
        QStringList events;
        Cancellable subscription;
        subscription = publisher.sink(
            [held, &events, &subscription](QString value) {
                subscription.cancel();
                events << value + QStringLiteral(" with ") + *held; // still alive here
            },
            [held, &events](Publisher::Completion) { events << QStringLiteral("finished"); });
        held.reset();
        main->runAll();
        QCOMPARE(events, QStringList({"a with held"}));
        QVERIFY(watch.expired());
    }

    // Cancel on this thread while another thread delivers: no data race (run
    // under ThreadSanitizer), and once cancel has returned no handler runs and
    // what they held is gone.
    void cancelWhileAnotherThreadDelivers() {
        for (int round = 0; round < 200; ++round) {
            std::thread sender;
            std::atomic<bool> go = false;
            const Publisher publisher([&sender, &go](std::shared_ptr<Publisher::Subject> subject) {
                sender = std::thread([subject, &go] {
                    while (!go.load())
                        std::this_thread::yield();
                    subject->send(QStringLiteral("a"));
                    subject->send(QStringLiteral("b"));
                    subject->finish();
                });
            });
            auto held = std::make_shared<int>(round);
            const std::weak_ptr<int> watch = held;
            std::atomic<bool> cancelled = false;
            std::atomic<int> late = 0;
            std::atomic<int> delivered = 0;
            const auto check = [&cancelled, &late, &delivered] {
                if (cancelled.load())
                    ++late;
                ++delivered;
                std::this_thread::yield();
                if (cancelled.load())
                    ++late;
            };
            Cancellable subscription =
                publisher.sink([held, check](QString) { check(); },
                               [held, check](Publisher::Completion) { check(); });
            const auto joinSender = qScopeGuard([&sender, &go] {
                go = true;
                if (sender.joinable())
                    sender.join();
            });
            held.reset();
            go = true;
            for (int spin = 0; spin < round % 50; ++spin)
                std::this_thread::yield();
            subscription.cancel();
            cancelled = true;
            QVERIFY(watch.expired());
            sender.join();
            QCOMPARE(late.load(), 0);
            QVERIFY(delivered.load() <= 3);
        }
    }
};

QTEST_GUILESS_MAIN(OneShotPublisherTest)
#include "OneShotPublisherTest.moc"
