#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace mirevale::platform {

// Turns SIGTERM and SIGINT (a logout, `kill`, Ctrl-C) into an ordinary quit on
// the main thread, so that the application ends as it does from its menu. The
// handler only writes to a socket pair that a thread of its own reads. That
// thread first calls `interrupt`, which ends whatever the main thread may be
// waiting for (a keyring's unlock prompt that nobody answers), and then hands
// the signal back through the pair's other direction to the main thread's
// event loop, a handover ThreadSanitizer sees (Qt's own event queue locks in
// ways it cannot see). Each handler is used once: a second signal, should the
// event loop be stuck all the same, ends the process as the signal would by
// default. One instance at a time, made on the main thread; destroying it puts
// the earlier handlers back.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal,
                                std::function<void()> interrupt = {}, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void watch();
    void deliver();

    std::function<void(int)> onSignal_;
    std::function<void()> interrupt_;
    // The handler writes signals here, and the main thread reads what the
    // watching thread hands over.
    int mainEnd_ = -1;
    // The watching thread reads signals here and writes the handover.
    int watcherEnd_ = -1;
    std::unique_ptr<QSocketNotifier> delivery_;
    std::thread watcher_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

} // namespace mirevale::platform
