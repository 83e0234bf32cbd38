#include "git/TransferLoop.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <pthread.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace mirevale::git {

// One transfer under way: the caller waits on it, the loop's thread
// finishes it. Shared, so that neither outlives the other's last touch.
struct TransferLoop::Pending {
    CURL* easy = nullptr;
    std::size_t slot = 0; // its place among the active ones
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    CURLcode result = CURLE_OK;

    // A promise would cost the loop's thread two system calls per
    // transfer where this costs one.
    void finish(CURLcode code) {
        {
            std::lock_guard lock(mutex);
            result = code;
            done = true;
        }
        finished.notify_one();
    }

    CURLcode wait() {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
        return result;
    }
};

TransferLoop::TransferLoop(long firstPoolSize)
    : poolSize_(static_cast<std::size_t>(firstPoolSize)) {
    multi_ = curl_multi_init();
    events_ = epoll_create1(EPOLL_CLOEXEC);
    wakeup_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeup_;
    if (!multi_ || events_ < 0 || wakeup_ < 0 ||
        epoll_ctl(events_, EPOLL_CTL_ADD, wakeup_, &wake) != 0)
        throw std::runtime_error("http: the transport could not be set up");
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, firstPoolSize);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, watchSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
}

void TransferLoop::start() {
    std::thread([this] {
        // Named, so that profilers and crash reports tell it from the workers.
        pthread_setname_np(pthread_self(), "mirevale-http");
        run();
    }).detach();
}

// Keeps the loop's epoll set in step with the sockets curl wants watched.
// curl_multi_perform would instead poll every running transfer's socket on
// each pass, and curl_multi_poll hand the kernel all of them on each wait.
int TransferLoop::watchSocket(CURL*, curl_socket_t socket, int what, void* context, void* known) {
    auto& loop = *static_cast<TransferLoop*>(context);
    const int events = loop.events_;
    if (what == CURL_POLL_REMOVE) {
        // Fails harmlessly when curl has closed the socket already.
        epoll_ctl(events, EPOLL_CTL_DEL, socket, nullptr);
        return 0;
    }
    epoll_event event{};
    event.events =
        ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    event.data.fd = socket;
    // `known` is null until the socket has been added; curl forgets it with
    // the socket, and a new socket may reuse the number, so both ways fall back.
    if (!known) {
        if (epoll_ctl(events, EPOLL_CTL_ADD, socket, &event) != 0 && errno == EEXIST)
            epoll_ctl(events, EPOLL_CTL_MOD, socket, &event);
        curl_multi_assign(loop.multi_, socket, &loop);
    } else if (epoll_ctl(events, EPOLL_CTL_MOD, socket, &event) != 0 && errno == ENOENT) {
        epoll_ctl(events, EPOLL_CTL_ADD, socket, &event);
    }
    return 0;
}

CURLcode TransferLoop::perform(CURL* easy) {
    auto pending = std::make_shared<Pending>();
    pending->easy = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, pending.get());
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = incoming_.empty();
        incoming_.push_back(pending);
    }
    // The thread takes all that came in at once; one wake-up per batch.
    if (first) {
        const std::uint64_t one = 1;
        (void)!write(wakeup_, &one, sizeof one);
    }
    return pending->wait();
}

void TransferLoop::startPending(std::vector<std::shared_ptr<Pending>>& active) {
    std::vector<std::shared_ptr<Pending>> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(incoming_);
    }
    for (auto& pending : arrived) {
        if (curl_multi_add_handle(multi_, pending->easy) != CURLM_OK) {
            pending->finish(CURLE_FAILED_INIT);
            continue;
        }
        pending->slot = active.size();
        active.push_back(std::move(pending));
    }
    // curl closes a connection whenever its cache, busy ones included, holds
    // more than the limit; a burst of more transfers than that would close
    // connections under later pages and leave the next call to open them
    // again. So the pool grows to the most transfers ever run at once.
    if (active.size() > poolSize_) {
        poolSize_ = active.size();
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(poolSize_));
    }
}

void TransferLoop::finishDone(std::vector<std::shared_ptr<Pending>>& active) {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        Pending* found = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &found);
        curl_multi_remove_handle(multi_, easy);
        if (!found || found->slot >= active.size() || active[found->slot].get() != found)
            continue;
        const std::size_t slot = found->slot;
        const auto finished = std::move(active[slot]);
        if (slot + 1 != active.size()) {
            active[slot] = std::move(active.back());
            active[slot]->slot = slot;
        }
        active.pop_back();
        finished->finish(code);
    }
}

void TransferLoop::run() {
    // Only this thread touches the multi handle.
    std::vector<std::shared_ptr<Pending>> active;
    std::array<epoll_event, 64> ready{};
    for (;;) {
        int running = 0;
        // New transfers are due at once, so curl asks for no wait then.
        long due = -1;
        curl_multi_timeout(multi_, &due);
        if (due == 0) {
            curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
            finishDone(active);
            curl_multi_timeout(multi_, &due);
        }
        // Never longer than a second, so a missed timer cannot stall a transfer.
        const int wait = due < 0 || due > 1000 ? 1000 : static_cast<int>(due);
        const int count = epoll_wait(events_, ready.data(), static_cast<int>(ready.size()), wait);
        if (count <= 0) {
            if (count == 0 || errno == EINTR)
                curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
            finishDone(active);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const int socket = ready[static_cast<std::size_t>(i)].data.fd;
            const std::uint32_t what = ready[static_cast<std::size_t>(i)].events;
            if (socket == wakeup_) {
                std::uint64_t signalled = 0;
                (void)!read(wakeup_, &signalled, sizeof signalled);
                startPending(active);
                continue;
            }
            const int flags = ((what & EPOLLIN) ? CURL_CSELECT_IN : 0) |
                              ((what & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                              ((what & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
            curl_multi_socket_action(multi_, socket, flags, &running);
        }
        finishDone(active);
    }
}

} // namespace mirevale::git
