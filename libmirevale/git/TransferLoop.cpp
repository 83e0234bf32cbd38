#include "git/TransferLoop.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <pthread.h>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace mirevale::git {

namespace {

std::string curlFailure(std::string_view what, CURLMcode code) {
    return std::string(what) + " (curl: " + curl_multi_strerror(code) + ")";
}

std::string systemFailure(std::string_view what, std::string_view call, int error) {
    return std::string(what) + " (" + std::string(call) + ": " +
           std::system_category().message(error) + ")";
}

std::runtime_error setupFailure(std::string_view call, int error) {
    return std::runtime_error(
        systemFailure("http: the transport could not be set up", call, error));
}

constexpr std::string_view Stopped = "http: the transfer loop stopped";

} // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        close(fd_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// One transfer under way: the caller waits on it, the loop's thread
// finishes it. Shared, so that neither outlives the other's last touch.
struct TransferLoop::Pending {
    CURL* easy = nullptr;
    std::size_t slot = 0;         // its place among the active ones
    bool keepsConnection = false; // in the pool once it ends, or closed
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    TransferResult result;

    // A promise would cost the loop's thread two system calls per
    // transfer where this costs one.
    void finish(TransferResult outcome) {
        {
            std::lock_guard lock(mutex);
            result = std::move(outcome);
            done = true;
        }
        finished.notify_one();
    }

    TransferResult wait() {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
        return std::move(result);
    }
};

TransferLoop::TransferLoop(std::size_t poolSize, const TransferLoopCalls& calls)
    : calls_(calls)
    , poolSize_(std::max<std::size_t>(poolSize, 1)) {
    // Each step's failure throws; the owners release what the earlier ones got.
    events_ = FileDescriptor(calls_.epollCreate(EPOLL_CLOEXEC));
    if (!events_)
        throw setupFailure("epoll_create1", errno);
    wakeup_ = FileDescriptor(calls_.eventFd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wakeup_)
        throw setupFailure("eventfd", errno);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeup_.get();
    if (calls_.epollCtl(events_.get(), EPOLL_CTL_ADD, wakeup_.get(), &wake) != 0)
        throw setupFailure("epoll_ctl", errno);
    multi_.reset(calls_.multiInit());
    if (!multi_)
        throw std::runtime_error(
            "http: the transport could not be set up (curl_multi_init failed)");
    const auto set = [this](CURLMoption option, auto value) {
        if (const CURLMcode code = curl_multi_setopt(multi_.get(), option, value); code != CURLM_OK)
            throw std::runtime_error(curlFailure("http: the transport could not be set up", code));
    };
    set(CURLMOPT_MAXCONNECTS, static_cast<long>(poolSize_));
    set(CURLMOPT_SOCKETFUNCTION, watchSocket);
    set(CURLMOPT_SOCKETDATA, static_cast<void*>(this));
    set(CURLMOPT_TIMERFUNCTION, onTimer);
    set(CURLMOPT_TIMERDATA, static_cast<void*>(this));
}

TransferLoop::~TransferLoop() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake();
        thread_.join();
    } else {
        stop(std::string(Stopped));
    }
}

void TransferLoop::start() {
    thread_ = std::thread([this] {
        // Named, so that profilers and crash reports tell it from the workers.
        pthread_setname_np(pthread_self(), "mirevale-http");
        run();
    });
}

void TransferLoop::wake() {
    const std::uint64_t one = 1;
    // Fails only when the counter would overflow, and the loop's thread
    // reads it back to zero each time it wakes.
    (void)!write(wakeup_.get(), &one, sizeof one);
}

void TransferLoop::setTimer(long milliseconds) {
    if (milliseconds < 0) {
        hasTimer_ = false;
        return;
    }
    // Bounded so that the deadline and epoll's wait cannot overflow; woken at
    // the bound, the loop asks curl again.
    const long bounded = std::min<long>(milliseconds, std::numeric_limits<int>::max());
    hasTimer_ = true;
    deadline_ = Clock::now() + std::chrono::milliseconds(bounded);
}

// curl's timer: the loop waits exactly as long as curl asks, and not at all
// when it asks for nothing.
int TransferLoop::onTimer(CURLM*, long milliseconds, void* context) {
    auto& loop = *static_cast<TransferLoop*>(context);
    loop.timerSet_ = true;
    loop.setTimer(milliseconds);
    return 0;
}

int TransferLoop::waitMilliseconds() const {
    if (!hasTimer_)
        return -1;
    const auto left = deadline_ - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounded up: woken before the deadline, the loop would only wait again.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<std::int64_t>(milliseconds, std::numeric_limits<int>::max()));
}

// Keeps the loop's epoll set in step with the sockets curl wants watched.
// curl_multi_perform would instead poll every running transfer's socket on
// each pass, and curl_multi_poll hand the kernel all of them on each wait.
int TransferLoop::watchSocket(CURL* easy, curl_socket_t socket, int what, void* context,
                              void* known) {
    auto& loop = *static_cast<TransferLoop*>(context);
    const int events = loop.events_.get();
    const auto control = loop.calls_.epollCtl;
    if (what == CURL_POLL_REMOVE) {
        // Fails harmlessly when curl has closed the socket already.
        (void)control(events, EPOLL_CTL_DEL, socket, nullptr);
        return 0;
    }
    epoll_event event{};
    event.events =
        ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    event.data.fd = socket;
    // `known` is null until the socket has been added; curl forgets it with
    // the socket, and a new socket may reuse the number, so both ways fall back.
    int watched = 0;
    if (!known) {
        watched = control(events, EPOLL_CTL_ADD, socket, &event);
        if (watched != 0 && errno == EEXIST)
            watched = control(events, EPOLL_CTL_MOD, socket, &event);
        // A refusal only loses the hint: the next update takes this way again.
        if (watched == 0)
            (void)curl_multi_assign(loop.multi_.get(), socket, &loop);
    } else {
        watched = control(events, EPOLL_CTL_MOD, socket, &event);
        if (watched != 0 && errno == ENOENT)
            watched = control(events, EPOLL_CTL_ADD, socket, &event);
    }
    // Unwatched, the transfer would only wait for its time-out. It fails once
    // curl's call returns: curl must not be re-entered from its callback.
    if (watched != 0)
        loop.unwatched_.emplace_back(
            easy, systemFailure("http: a connection could not be watched", "epoll_ctl", errno));
    return 0;
}

TransferResult TransferLoop::perform(CURL* easy) {
    auto pending = std::make_shared<Pending>();
    pending->easy = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, pending.get());
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopped_.empty())
            return {CURLE_FAILED_INIT, stopped_};
        first = incoming_.empty();
        incoming_.push_back(pending);
    }
    // The thread takes all that came in at once; one wake-up per batch.
    if (first)
        wake();
    return pending->wait();
}

// Takes what came in; false when the loop is to stop.
bool TransferLoop::startPending() {
    std::vector<std::shared_ptr<Pending>> arrived;
    {
        std::lock_guard lock(mutex_);
        if (quit_)
            return false;
        arrived.swap(incoming_);
    }
    for (auto& pending : arrived) {
        if (const CURLMcode code = admit(*pending); code != CURLM_OK) {
            // It would run without the room in the cache it needs.
            pending->finish(
                {CURLE_FAILED_INIT, curlFailure("http: the connection pool could not grow", code)});
            continue;
        }
        if (const CURLMcode code = calls_.addHandle(multi_.get(), pending->easy);
            code != CURLM_OK) {
            release(*pending);
            pending->finish(
                {CURLE_FAILED_INIT, curlFailure("http: the transfer could not be started", code)});
            continue;
        }
        pending->slot = active_.size();
        active_.push_back(std::move(pending));
    }
    return true;
}

// curl closes the oldest idle connection whenever a transfer ends while its
// cache, busy connections included, holds more than the cache's size. So the
// size is the pool plus the passing transfers under way: a burst never closes
// a connection that a kept transfer will want again, and the pool is all that
// stays once the burst is over. No total (CURLMOPT_MAX_TOTAL_CONNECTIONS): the
// transport's slots bound the transfers under way, where curl would instead
// hold back transfers past its total inside the multi handle.
CURLMcode TransferLoop::admit(Pending& pending) {
    pending.keepsConnection = keeping_ < poolSize_;
    if (pending.keepsConnection) {
        ++keeping_;
        return CURLM_OK;
    }
    if (const CURLMcode code = setCacheSize(poolSize_ + passing_ + 1); code != CURLM_OK)
        return code;
    curl_easy_setopt(pending.easy, CURLOPT_FORBID_REUSE, 1L);
    ++passing_;
    return CURLM_OK;
}

void TransferLoop::release(const Pending& pending) {
    if (pending.keepsConnection) {
        --keeping_;
        return;
    }
    --passing_;
    // Left larger, the cache would only keep a few more connections a while.
    (void)setCacheSize(poolSize_ + passing_);
}

CURLMcode TransferLoop::setCacheSize(std::size_t connections) {
    return curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, static_cast<long>(connections));
}

void TransferLoop::act(curl_socket_t socket, int flags) {
    int running = 0;
    // A failure of the multi handle cannot be laid at one transfer's door, so
    // every transfer on it fails.
    if (const CURLMcode code = curl_multi_socket_action(multi_.get(), socket, flags, &running);
        code != CURLM_OK)
        failAll(curlFailure("http: the transfer loop failed", code));
    failUnwatched();
}

void TransferLoop::fireTimer() {
    timerSet_ = false;
    act(CURL_SOCKET_TIMEOUT, 0);
    if (timerSet_ || !hasTimer_)
        return;
    // curl rounds its time-outs down to whole milliseconds: woken just before
    // its timer, it handled nothing and set no new one, so ask for the rest.
    long rest = -1;
    if (const CURLMcode code = curl_multi_timeout(multi_.get(), &rest); code != CURLM_OK) {
        failAll(curlFailure("http: the transfer loop failed", code));
        rest = -1;
    }
    setTimer(rest);
}

std::shared_ptr<TransferLoop::Pending> TransferLoop::findActive(CURL* easy) {
    // Linear, for the rare failures only: the handle may not be active any more.
    const auto found = std::find_if(active_.begin(), active_.end(),
                                    [easy](const auto& pending) { return pending->easy == easy; });
    return found == active_.end() ? nullptr : *found;
}

// Takes a transfer out of the multi handle and the active ones, and fails it.
void TransferLoop::fail(const std::shared_ptr<Pending>& failing, const std::string& failure) {
    const std::shared_ptr<Pending> pending = failing; // `failing` may be the slot reused below
    const std::size_t slot = pending->slot;
    if (slot + 1 != active_.size()) {
        active_[slot] = std::move(active_.back());
        active_[slot]->slot = slot;
    }
    active_.pop_back();
    // The transfer fails with `failure` whether or not curl lets it go.
    (void)curl_multi_remove_handle(multi_.get(), pending->easy);
    release(*pending);
    pending->finish({CURLE_FAILED_INIT, failure});
}

void TransferLoop::failUnwatched() {
    // Taken first: failing a transfer closes its sockets, which calls back.
    const auto refused = std::exchange(unwatched_, {});
    for (const auto& [easy, failure] : refused)
        if (const auto pending = findActive(easy))
            fail(pending, failure);
}

void TransferLoop::failAll(const std::string& failure) {
    unwatched_.clear();
    while (!active_.empty())
        fail(active_.back(), failure);
}

void TransferLoop::stop(const std::string& reason) {
    std::vector<std::shared_ptr<Pending>> waiting;
    {
        std::lock_guard lock(mutex_);
        stopped_ = reason;
        waiting.swap(incoming_);
    }
    failAll(reason);
    for (const auto& pending : waiting)
        pending->finish({CURLE_FAILED_INIT, reason});
}

void TransferLoop::finishDone() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message is gone once its handle is removed.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        Pending* found = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &found);
        const CURLMcode removed = curl_multi_remove_handle(multi_.get(), easy);
        if (!found || found->slot >= active_.size() || active_[found->slot].get() != found)
            continue;
        const std::size_t slot = found->slot;
        const auto finished = std::move(active_[slot]);
        if (slot + 1 != active_.size()) {
            active_[slot] = std::move(active_.back());
            active_[slot]->slot = slot;
        }
        active_.pop_back();
        release(*finished);
        if (removed != CURLM_OK)
            finished->finish(
                {result, curlFailure("http: the finished transfer could not be let go", removed)});
        else
            finished->finish({result, {}});
    }
}

void TransferLoop::run() {
    // Only this thread touches the multi handle.
    std::array<epoll_event, 64> ready{};
    for (;;) {
        const int count = calls_.epollWait(events_.get(), ready.data(),
                                           static_cast<int>(ready.size()), waitMilliseconds());
        if (count < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            // Waiting again would fail again at once: rather than spin, the
            // loop stops, and every transfer it has or is given fails.
            stop(systemFailure(Stopped, "epoll_wait", error));
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int socket = ready[static_cast<std::size_t>(i)].data.fd;
            const std::uint32_t what = ready[static_cast<std::size_t>(i)].events;
            if (socket == wakeup_.get()) {
                // Resets the count; fails only when it is zero already.
                std::uint64_t signalled = 0;
                (void)!read(wakeup_.get(), &signalled, sizeof signalled);
                if (!startPending()) {
                    stop(std::string(Stopped));
                    return;
                }
                continue;
            }
            const int flags = ((what & EPOLLIN) ? CURL_CSELECT_IN : 0) |
                              ((what & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                              ((what & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
            act(socket, flags);
        }
        // New transfers set a timer of zero, so they start on this pass.
        if (hasTimer_ && Clock::now() >= deadline_)
            fireTimer();
        finishDone();
    }
}

} // namespace mirevale::git
