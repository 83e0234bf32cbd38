#include "platform/BackgroundQueue.hpp"
#include "platform/MainQueue.hpp"
#include "platform/SerialQueue.hpp"
#include "testing/ManualQueue.hpp"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using namespace mirevale;
using namespace mirevale::platform;
using mirevale::testing::ManualQueue;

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
        std::atomic<bool> release = false;
        std::atomic<int> finished = 0;
        {
            BackgroundQueue queue;
            for (int i = 0; i < 8; ++i)
                queue.async([&] {
                    while (!release)
                        QThread::msleep(1);
                    ++finished;
                });
            std::atomic<bool> quickRan = false;
            queue.async([&] { quickRan = true; });
            QTRY_VERIFY(quickRan.load());
            release = true;
        }
        QCOMPARE(finished.load(), 8); // destruction waits for running tasks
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

    // Destruction waits for the running task and drops the queued ones.
    void serialQueueDestructionWaitsForTheRunningTask() {
        std::atomic<bool> started = false;
        std::atomic<bool> release = false;
        std::atomic<bool> finished = false;
        std::atomic<bool> queuedRan = false;
        auto queue = std::make_unique<SerialQueue>(QStringLiteral("serial"));
        queue->async([&] {
            started = true;
            while (!release)
                QThread::msleep(1);
            finished = true;
        });
        queue->async([&] { queuedRan = true; });
        QTRY_VERIFY(started.load());
        std::thread releaser([&] {
            QThread::msleep(20);
            release = true;
        });
        queue.reset();
        releaser.join();
        QVERIFY(finished.load());
        QVERIFY(!queuedRan.load());
    }
};

QTEST_GUILESS_MAIN(TaskQueueTest)
#include "TaskQueueTest.moc"
