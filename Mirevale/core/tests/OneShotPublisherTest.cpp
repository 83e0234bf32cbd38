#include "core/OneShotPublisher.hpp"

#include "testing/ManualQueue.hpp"

#include <QStringList>
#include <QTest>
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
};

QTEST_GUILESS_MAIN(OneShotPublisherTest)
#include "OneShotPublisherTest.moc"
