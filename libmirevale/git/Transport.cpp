#include "git/Transport.hpp"

#include "NoDestructor.hpp"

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

// One transfer under way: the caller waits on it, the transport's thread
// finishes it. Shared, so that neither outlives the other's last touch.
struct Transport::Pending {
    CURL* easy = nullptr;
    std::size_t slot = 0; // its place among the active ones
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    CURLcode result = CURLE_OK;

    // A promise would cost the transport's thread two system calls per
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

namespace {

// The share handle is touched from the transport's thread and from callers
// creating and cleaning up their handles, so it needs its locks.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& shareLocks() {
    static NoDestructor<std::array<std::mutex, CURL_LOCK_DATA_LAST>> locks;
    return *locks;
}

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    shareLocks()[static_cast<std::size_t>(data)].lock();
}

void unlockShare(CURL*, curl_lock_data data, void*) {
    shareLocks()[static_cast<std::size_t>(data)].unlock();
}

} // namespace

Transport& Transport::shared() {
    // The language makes this one construction safe when threads race to it.
    static NoDestructor<Transport> transport;
    return *transport;
}

Transport::Transport() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw std::runtime_error("http: the transport could not be set up");
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    if (!multi_ || !share_)
        throw std::runtime_error("http: the transport could not be set up");
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(poolSize_));
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlockShare);
    // Connections and DNS answers are already shared by the multi handle;
    // TLS sessions are per handle unless shared here.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Giving a handle back then never allocates.
    idle_.reserve(MaxIdleTransfers);
    events_ = epoll_create1(EPOLL_CLOEXEC);
    wakeup_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeup_;
    if (events_ < 0 || wakeup_ < 0 || epoll_ctl(events_, EPOLL_CTL_ADD, wakeup_, &wake) != 0)
        throw std::runtime_error("http: the transport could not be set up");
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, watchSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    std::thread([this] {
        // Named, so that profilers and crash reports tell it from the workers.
        pthread_setname_np(pthread_self(), "mirevale-http");
        run();
    }).detach();
}

Transport::Lease::Lease(Transport& transport, EasyHandle easy)
    : transport_(&transport)
    , easy_(std::move(easy)) {}

Transport::Lease::~Lease() {
    giveBack();
}

Transport::Lease::Lease(Lease&& other) noexcept
    : transport_(std::exchange(other.transport_, nullptr))
    , easy_(std::move(other.easy_)) {}

Transport::Lease& Transport::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        giveBack();
        transport_ = std::exchange(other.transport_, nullptr);
        easy_ = std::move(other.easy_);
    }
    return *this;
}

void Transport::Lease::giveBack() {
    if (transport_ && easy_)
        transport_->giveBack(std::move(easy_));
    transport_ = nullptr;
}

Transport::Lease Transport::lease() {
    EasyHandle easy;
    {
        std::lock_guard lock(idleMutex_);
        if (!idle_.empty()) {
            easy = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (!easy)
        easy.reset(curl_easy_init());
    if (!easy)
        return {};
    // Set again on a reset handle too: the reset kept the share but dropped
    // the settings that attaching it made.
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share_);
    std::lock_guard lock(idleMutex_);
    mostLeased_ = std::max(mostLeased_, ++leased_);
    return Lease(*this, std::move(easy));
}

void Transport::giveBack(EasyHandle easy) {
    // Drops every option, and with them the pointers into the finished
    // request's buffers; keeps the handle's caches.
    curl_easy_reset(easy.get());
    std::lock_guard lock(idleMutex_);
    --leased_;
    const std::size_t keep = std::clamp(mostLeased_, MinIdleTransfers, MaxIdleTransfers);
    if (idle_.size() < keep)
        idle_.push_back(std::move(easy));
    // Otherwise `easy` is cleaned up on return, as one more than we keep.
}

// Keeps the transport's epoll set in step with the sockets curl wants watched.
// curl_multi_perform would instead poll every running transfer's socket on
// each pass, and curl_multi_poll hand the kernel all of them on each wait.
int Transport::watchSocket(CURL*, curl_socket_t socket, int what, void* context, void* known) {
    auto& transport = *static_cast<Transport*>(context);
    const int events = transport.events_;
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
        curl_multi_assign(transport.multi_, socket, &transport);
    } else if (epoll_ctl(events, EPOLL_CTL_MOD, socket, &event) != 0 && errno == ENOENT) {
        epoll_ctl(events, EPOLL_CTL_ADD, socket, &event);
    }
    return 0;
}

CURLcode Transport::perform(CURL* easy) {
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

void Transport::startPending(CURLM* multi, std::vector<std::shared_ptr<Pending>>& active) {
    std::vector<std::shared_ptr<Pending>> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(incoming_);
    }
    for (auto& pending : arrived) {
        if (curl_multi_add_handle(multi, pending->easy) != CURLM_OK) {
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
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(poolSize_));
    }
}

void Transport::finishDone(std::vector<std::shared_ptr<Pending>>& active) {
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

void Transport::run() {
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
                startPending(multi_, active);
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
