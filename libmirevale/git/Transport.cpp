#include "git/Transport.hpp"

#include "NoDestructor.hpp"

#include <algorithm>
#include <array>
#include <future>
#include <pthread.h>
#include <stdexcept>
#include <thread>
#include <utility>

namespace mirevale::git {

struct Transport::Pending {
    CURL* easy = nullptr;
    std::promise<CURLcode> done;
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
    std::thread([this] {
        // Named, so that profilers and crash reports tell it from the workers.
        pthread_setname_np(pthread_self(), "mirevale-http");
        run();
    }).detach();
}

EasyHandle Transport::newTransfer() const {
    EasyHandle easy(curl_easy_init());
    if (easy)
        curl_easy_setopt(easy.get(), CURLOPT_SHARE, share_);
    return easy;
}

CURLcode Transport::perform(CURL* easy) {
    auto pending = std::make_shared<Pending>();
    pending->easy = easy;
    auto result = pending->done.get_future();
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(pending);
    }
    curl_multi_wakeup(multi_);
    return result.get();
}

void Transport::startPending(CURLM* multi, std::vector<std::shared_ptr<Pending>>& active) {
    std::vector<std::shared_ptr<Pending>> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(incoming_);
    }
    for (auto& pending : arrived) {
        if (curl_multi_add_handle(multi, pending->easy) != CURLM_OK) {
            pending->done.set_value(CURLE_FAILED_INIT);
            continue;
        }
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

void Transport::run() {
    // Only this thread touches the multi handle, apart from curl_multi_wakeup.
    std::vector<std::shared_ptr<Pending>> active;
    for (;;) {
        startPending(multi_, active);
        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi_, easy);
            const auto found = std::find_if(active.begin(), active.end(),
                                            [easy](const auto& p) { return p->easy == easy; });
            if (found == active.end())
                continue;
            const auto finished = std::move(*found);
            active.erase(found);
            finished->done.set_value(code);
        }
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

} // namespace mirevale::git
