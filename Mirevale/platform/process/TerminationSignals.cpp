#include "platform/process/TerminationSignals.hpp"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace mirevale::platform {
namespace {

// A signal handler reaches nothing but globals; this one holds only the pipe's
// write end while an instance lives.
std::atomic<int> signalPipe{-1};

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

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent)
    , onSignal_(std::move(onSignal)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        qWarning("termination signals: no pipe (errno %d); SIGTERM ends the process at once",
                 errno);
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    int expected = -1;
    if (!signalPipe.compare_exchange_strong(expected, writeEnd_))
        qFatal("termination signals: one instance at a time");

    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::readSignals);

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
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void TerminationSignals::readSignals() {
    unsigned char received[16];
    ssize_t count;
    while ((count = ::read(readEnd_, received, sizeof received)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            onSignal_(received[i]);
    }
}

} // namespace mirevale::platform
