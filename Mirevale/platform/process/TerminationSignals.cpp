#include "platform/process/TerminationSignals.hpp"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mirevale::platform {
namespace {

// A signal handler reaches nothing but globals; this one holds only the pipe's
// write end while an instance lives.
std::atomic<int> signalPipe{-1};

// What the destructor writes to end the watching thread; no signal is 0.
constexpr unsigned char stopWatching = 0;

void writeSignal(int signal) {
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal,
                                       std::function<void()> interrupt, QObject* parent)
    : QObject(parent)
    , onSignal_(std::move(onSignal))
    , interrupt_(std::move(interrupt)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        qWarning("termination signals: no pipe (errno %d); SIGTERM ends the process at once",
                 errno);
        return;
    }
    mainEnd_ = ends[0];
    watcherEnd_ = ends[1];
    delivery_ = std::make_unique<QSocketNotifier>(mainEnd_, QSocketNotifier::Read);
    connect(delivery_.get(), &QSocketNotifier::activated, this, &TerminationSignals::deliver);
    // The handler must never block; the watching thread waits for bytes.
    ::fcntl(mainEnd_, F_SETFL, ::fcntl(mainEnd_, F_GETFL) | O_NONBLOCK);
    int expected = -1;
    if (!signalPipe.compare_exchange_strong(expected, mainEnd_))
        qFatal("termination signals: one instance at a time");

    watcher_ = std::thread([this] { watch(); });

    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
}

TerminationSignals::~TerminationSignals() {
    if (mainEnd_ < 0)
        return;
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    signalPipe.store(-1);
    [[maybe_unused]] const ssize_t written = ::write(mainEnd_, &stopWatching, 1);
    watcher_.join();
    delivery_.reset();
    ::close(mainEnd_);
    ::close(watcherEnd_);
}

void TerminationSignals::watch() {
    pthread_setname_np(pthread_self(), "signals");
    for (;;) {
        unsigned char signal = stopWatching;
        const ssize_t count = ::read(watcherEnd_, &signal, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || signal == stopWatching)
            return;
        if (interrupt_)
            interrupt_();
        [[maybe_unused]] const ssize_t written = ::write(watcherEnd_, &signal, 1);
    }
}

void TerminationSignals::deliver() {
    unsigned char signal = stopWatching;
    const ssize_t count = ::read(mainEnd_, &signal, 1);
    if (count == 1 && signal != stopWatching)
        onSignal_(signal);
}

} // namespace mirevale::platform
