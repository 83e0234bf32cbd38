#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace mirevale::platform {

// Turns SIGTERM and SIGINT (a logout, `kill`, Ctrl-C) into an ordinary quit on
// the main thread, so that the application ends as it does from its menu. The
// handler only writes to a pipe that the event loop watches. Each handler is
// used once: a second signal, should the event loop be stuck, ends the
// process as the signal would by default. One instance at a time, made on the
// main thread; destroying it puts the earlier handlers back.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal,
                                QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

} // namespace mirevale::platform
