#include "platform/process/TerminationSignals.hpp"

#include <QtTest>
#include <chrono>
#include <csignal>
#include <future>

using mirevale::platform::TerminationSignals;

// SIGTERM and SIGINT reach the main thread as a call, through the event loop.
class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void aSignalBecomesACallOnTheMainThread_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void aSignalBecomesACallOnTheMainThread() {
        QFETCH(int, signal);
        QList<int> received;
        QThread* calledOn = nullptr;
        TerminationSignals signals_([&](int number) {
            received.append(number);
            calledOn = QThread::currentThread();
        });
        std::raise(signal);
        QVERIFY(received.isEmpty()); // not inside the handler
        QTRY_COMPARE(received, QList<int>{signal});
        QCOMPARE(calledOn, QThread::currentThread());
    }

    // The interrupt runs on a thread of its own as the signal comes, so it can
    // end a wait of the main thread, which handles the signal only after.
    void aSignalInterruptsWhatTheMainThreadWaitsFor() {
        std::promise<void> interrupted;
        auto waited = interrupted.get_future();
        QList<int> received;
        TerminationSignals signals_([&](int number) { received.append(number); },
                                    [&interrupted] { interrupted.set_value(); });
        std::raise(SIGTERM);
        QCOMPARE(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, QList<int>{SIGTERM});
    }

    // Once the object is gone the earlier handlers are back.
    void theEarlierHandlersComeBack() {
        static volatile std::sig_atomic_t earlier = 0;
        const auto previous = std::signal(SIGTERM, [](int) { earlier = 1; });
        {
            TerminationSignals signals_([](int) {});
        }
        std::raise(SIGTERM);
        QCOMPARE(int(earlier), 1);
        std::signal(SIGTERM, previous);
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
