#include "platform/process/TerminationSignals.hpp"

#include <QMetaObject>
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
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    // The handler must never block; the watching thread waits for bytes.
    ::fcntl(writeEnd_, F_SETFL, ::fcntl(writeEnd_, F_GETFL) | O_NONBLOCK);
    int expected = -1;
    if (!signalPipe.compare_exchange_strong(expected, writeEnd_))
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
    if (writeEnd_ < 0)
        return;
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    signalPipe.store(-1);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd_, &stopWatching, 1);
    watcher_.join();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void TerminationSignals::watch() {
    pthread_setname_np(pthread_self(), "signals");
    for (;;) {
        unsigned char signal = stopWatching;
        const ssize_t count = ::read(readEnd_, &signal, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || signal == stopWatching)
            return;
        if (interrupt_)
            interrupt_();
        // Dropped by Qt if this object is gone by the time the loop gets to it.
        QMetaObject::invokeMethod(
            this, [this, signal] { onSignal_(signal); }, Qt::QueuedConnection);
    }
}

} // namespace mirevale::platform
