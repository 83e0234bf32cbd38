#include "platform/queues/BackgroundQueue.hpp"
#include "platform/queues/HeapTrimmingQueue.hpp"
#include "platform/queues/MainQueue.hpp"
#include "platform/queues/SerialQueue.hpp"
#include "testing/Gate.hpp"
#include "testing/ManualQueue.hpp"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using namespace mirevale;
using namespace mirevale::platform;
using mirevale::testing::ManualQueue;

namespace {

using testing::Gate;

// What happened, from any thread, in order.
class Events {
public:
    void add(const QString& event) {
        const std::lock_guard lock(mutex_);
        events_.append(event);
    }
    bool has(const QString& event) const {
        const std::lock_guard lock(mutex_);
        return events_.contains(event);
    }
    // A list of its own: a shared copy would let the next add() reallocate
    // the array while this thread still drops its reference.
    QStringList list() const {
        const std::lock_guard lock(mutex_);
        return QStringList(events_.cbegin(), events_.cend());
    }
    std::thread::id destroyedOn;

private:
    mutable std::mutex mutex_;
    QStringList events_;
};

// Adds "destroyed" to the events when it is destroyed, and where.
struct DestructionSignal {
    explicit DestructionSignal(std::shared_ptr<Events> events)
        : events(std::move(events)) {}
    ~DestructionSignal() {
        events->destroyedOn = std::this_thread::get_id();
        events->add("destroyed");
    }
    std::shared_ptr<Events> events;
};

} // namespace

class TaskQueueTest : public QObject {
    Q_OBJECT

private slots:
    void manualQueueRunsNothingUntilAsked() {
        ManualQueue queue;
        QStringList ran;
        queue.async([&] { ran.append("a"); });
        queue.asyncAfter(10ms, [&] { ran.append("later"); });
        QCOMPARE(queue.pendingCount(), std::size_t(2));
        QVERIFY(ran.isEmpty());
        QCOMPARE(queue.runDue(), std::size_t(1));
        QCOMPARE(ran, QStringList{"a"});
        QCOMPARE(queue.now(), 0ms);
    }

    void manualQueueKeepsVirtualTime() {
        ManualQueue queue;
        QStringList ran;
        queue.asyncAfter(100ms, [&] { ran.append("100"); });
        queue.asyncAfter(10ms, [&] { ran.append("10"); });
        queue.asyncAfter(10ms, [&] { ran.append("10 second"); });
        QCOMPARE(queue.advance(9ms), std::size_t(0));
        QCOMPARE(queue.advance(1ms), std::size_t(2));
        QCOMPARE(ran, (QStringList{"10", "10 second"}));
        QCOMPARE(queue.now(), 10ms);
        QCOMPARE(queue.runAll(), std::size_t(1));
        QCOMPARE(queue.now(), 100ms);
        QCOMPARE(ran.last(), "100");
    }

    void manualQueueRunsTasksAddedByTasks() {
        ManualQueue queue;
        QStringList ran;
        queue.async([&] {
            ran.append("outer");
            queue.async([&] { ran.append("inner"); });
            queue.asyncAfter(5ms, [&] { ran.append("inner later"); });
        });
        QCOMPARE(queue.runDue(), std::size_t(2));
        QCOMPARE(ran, (QStringList{"outer", "inner"}));
        queue.advance(5ms);
        QCOMPARE(ran.last(), "inner later");
        QCOMPARE(queue.pendingCount(), std::size_t(0));
    }

    void mainQueueRunsOnTheMainThread() {
        MainQueue queue;
        std::atomic<QThread*> ranOn = nullptr;
        std::atomic<QThread*> ranLaterOn = nullptr;
        std::thread other([&] {
            queue.async([&] { ranOn = QThread::currentThread(); });
            queue.asyncAfter(1ms, [&] { ranLaterOn = QThread::currentThread(); });
        });
        other.join();
        QTRY_VERIFY(ranOn.load() && ranLaterOn.load());
        QCOMPARE(ranOn.load(), QThread::currentThread());
        QCOMPARE(ranLaterOn.load(), QThread::currentThread());
    }

    void mainQueueRunsInOrderAfterTheCurrentWork() {
        MainQueue queue;
        QStringList ran;
        queue.async([&] { ran.append("first"); });
        queue.async([&] { ran.append("second"); });
        ran.append("current");
        QTRY_COMPARE(ran, (QStringList{"current", "first", "second"}));
    }

    // A load that ends after quitting may hold the last reference: the queue
    // is then released on the load's thread, and what it drops stays dropped.
    void mainQueueReleasedOnAnotherThread() {
        auto queue = std::make_shared<MainQueue>();
        bool ran = false;
        queue->async([&ran] { ran = true; });
        std::thread worker([held = std::move(queue)]() mutable { held.reset(); });
        worker.join();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // The heaps are trimmed once per burst: after the last task in flight,
    // once what it held is gone, also when the last one was delayed.
    void heapTrimmingQueueTrimsWhenTheLastTaskIsDone() {
        auto inner = std::make_shared<ManualQueue>();
        auto events = std::make_shared<Events>();
        HeapTrimmingQueue queue(inner, [events] { events->add("trimmed"); });
        queue.async([events, signal = std::make_shared<DestructionSignal>(events)] {
            events->add("first");
        });
        queue.asyncAfter(10ms, [events] { events->add("delayed"); });
        inner->runDue();
        QCOMPARE(events->list(), (QStringList{"first", "destroyed"}));
        inner->advance(10ms);
        QCOMPARE(events->list(), (QStringList{"first", "destroyed", "delayed", "trimmed"}));

        queue.async([events] { events->add("next"); });
        inner->runAll();
        QCOMPARE(events->list().last(), QStringLiteral("trimmed"));
        QCOMPARE(events->list().count(QStringLiteral("trimmed")), 2);
    }

    void heapTrimmingQueueRunsOnItsQueue() {
        std::atomic<int> trims = 0;
        std::atomic<QThread*> ranOn = nullptr;
        HeapTrimmingQueue queue(std::make_shared<BackgroundQueue>(), [&] { ++trims; });
        queue.async([&] { ranOn = QThread::currentThread(); });
        QTRY_COMPARE(trims.load(), 1);
        QVERIFY(ranOn.load() != QThread::currentThread());
    }

    void backgroundQueueRunsOffTheMainThread() {
        BackgroundQueue queue;
        std::atomic<QThread*> ranOn = nullptr;
        std::atomic<QThread*> ranLaterOn = nullptr;
        queue.async([&] { ranOn = QThread::currentThread(); });
        queue.asyncAfter(10ms, [&] { ranLaterOn = QThread::currentThread(); });
        QTRY_VERIFY(ranOn.load() && ranLaterOn.load());
        QVERIFY(ranOn.load() != QThread::currentThread());
        QVERIFY(ranLaterOn.load() != QThread::currentThread());
    }

    // Loads block their thread until the library answers; others still get a thread.
    void backgroundQueueHasRoomBesideBlockedLoads() {
        auto gate = std::make_shared<Gate>();
        auto finished = std::make_shared<std::atomic<int>>(0);
        auto quickRan = std::make_shared<std::atomic<bool>>(false);
        {
            BackgroundQueue queue;
            for (int i = 0; i < 8; ++i)
                queue.async([gate, finished] {
                    gate->wait();
                    ++*finished;
                });
            queue.async([quickRan] { *quickRan = true; });
            QTRY_VERIFY(quickRan->load());
            gate->open();
        }
        // Destruction leaves running tasks to end by themselves.
        QTRY_COMPARE(finished->load(), 8);
    }

    // The last owner of the queue may be one of its own tasks (a load that
    // holds the loader that holds the queue): the queue is then destroyed on
    // its own thread, which must not wait for itself.
    void backgroundQueueReleasedInsideItsOwnTask_data() {
        QTest::addColumn<bool>("delayed");
        QTest::newRow("task") << false;
        QTest::newRow("delayed task") << true;
    }
    void backgroundQueueReleasedInsideItsOwnTask() {
        QFETCH(bool, delayed);
        auto gate = std::make_shared<Gate>();
        auto afterQueue = std::make_shared<Events>();
        // Members are destroyed in reverse order: the queue first, then the
        // signal, which so tells that the queue's destructor has returned.
        struct LastOwner {
            std::shared_ptr<DestructionSignal> signal;
            std::shared_ptr<BackgroundQueue> queue;
        };
        auto queue = std::make_shared<BackgroundQueue>();
        auto task = [owner = LastOwner{std::make_shared<DestructionSignal>(afterQueue), queue},
                     gate] { gate->wait(); };
        if (delayed)
            queue->asyncAfter(1ms, std::move(task));
        else
            queue->async(std::move(task));
        queue.reset();
        gate->open();
        QTRY_VERIFY(afterQueue->has("destroyed"));
        QVERIFY(afterQueue->destroyedOn != std::this_thread::get_id());
    }

    // Quitting does not wait for a load under way: a running task goes on by
    // itself after the queue is gone, and delayed tasks are dropped at once.
    void destroyingTheBackgroundQueueDoesNotWaitForRunningTasks() {
        auto events = std::make_shared<Events>();
        auto gate = std::make_shared<Gate>();
        auto queue = std::make_unique<BackgroundQueue>();
        queue->async([events, gate] {
            events->add("started");
            gate->wait();
            events->add("finished");
        });
        auto delayedRan = std::make_shared<std::atomic<bool>>(false);
        auto delayedCaptures = std::make_shared<Events>();
        queue->asyncAfter(1h, [signal = std::make_shared<DestructionSignal>(delayedCaptures),
                               delayedRan] { *delayedRan = true; });
        QTRY_VERIFY(events->has("started"));

        // Destroyed on a thread of its own, so that a destructor that waits
        // fails the test instead of blocking it.
        std::thread destroyer([&queue, events] {
            queue.reset();
            events->add("destroyed");
        });
        const auto release = qScopeGuard([&] {
            gate->open();
            destroyer.join();
        });
        QTRY_VERIFY(events->has("destroyed"));
        QVERIFY(delayedCaptures->has("destroyed")); // dropped, its captures released
        gate->open();
        QTRY_COMPARE(events->list(), (QStringList{"started", "destroyed", "finished"}));
        QVERIFY(!delayedRan->load());
    }

    // One thread of its own, one task at a time, in the order queued.
    void serialQueueRunsOneAfterTheOther() {
        SerialQueue queue(QStringLiteral("serial"));
        std::mutex mutex;
        QStringList ran;
        QList<QThread*> threads;
        std::atomic<int> running = 0;
        std::atomic<int> mostAtOnce = 0;
        for (int i = 0; i < 20; ++i) {
            queue.async([&, i] {
                mostAtOnce = std::max(mostAtOnce.load(), ++running);
                QThread::usleep(200);
                {
                    const std::lock_guard lock(mutex);
                    ran.append(QString::number(i));
                    threads.append(QThread::currentThread());
                }
                --running;
            });
        }
        queue.asyncAfter(1ms, [&] {
            const std::lock_guard lock(mutex);
            ran.append(QStringLiteral("later"));
        });
        QTRY_COMPARE(([&] {
                         const std::lock_guard lock(mutex);
                         return ran.size();
                     }()),
                     21);
        QCOMPARE(mostAtOnce.load(), 1);
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected.append(QString::number(i));
        expected.append(QStringLiteral("later"));
        QCOMPARE(ran, expected);
        QVERIFY(threads.first() != QThread::currentThread());
        QVERIFY(std::all_of(threads.cbegin(), threads.cend(),
                            [&](QThread* thread) { return thread == threads.first(); }));
    }

    // Quitting never waits on a provider check under way: destroying the
    // queue returns while its task still runs, and the queued ones are dropped.
    void serialQueueDestructionDoesNotWaitForTheRunningTask() {
        auto events = std::make_shared<Events>();
        auto gate = std::make_shared<Gate>();
        auto queuedRan = std::make_shared<std::atomic<bool>>(false);
        auto queue = std::make_unique<SerialQueue>(QStringLiteral("serial"));
        queue->async([events, gate] {
            events->add("started");
            gate->wait();
            events->add("finished");
        });
        queue->async([queuedRan] { *queuedRan = true; });
        QTRY_VERIFY(events->has("started"));

        // On a thread of its own, so that a destructor that waits fails the
        // test instead of blocking it.
        std::thread destroyer([&queue, events] {
            queue.reset();
            events->add("destroyed");
        });
        const auto release = qScopeGuard([&] {
            gate->open();
            destroyer.join();
        });
        QTRY_VERIFY(events->has("destroyed"));
        gate->open();
        QTRY_COMPARE(events->list(), (QStringList{"started", "destroyed", "finished"}));
        QVERIFY(!queuedRan->load());
    }
};

QTEST_GUILESS_MAIN(TaskQueueTest)
#include "TaskQueueTest.moc"
