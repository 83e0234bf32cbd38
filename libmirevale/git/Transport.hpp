#pragma once

#include "NoDestructor.hpp"

#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <vector>

namespace mirevale::git {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The one HTTP transport of the process: a curl multi handle driven by a
// thread of its own through curl's socket interface and epoll, so that every
// client and every call draws on one pool of kept-alive connections (and one
// DNS and TLS session cache). Built on first use and never torn down: a call
// may still be under way when the process exits.
class Transport {
public:
    // A transfer handle on loan from the transport: the caller sets its
    // options, hands it to perform() and gives it back by dropping the lease.
    // It comes with curl's defaults and the transport's share handle set; it
    // may have carried earlier transfers, but curl_easy_reset dropped every
    // option of theirs, so only caches (its buffers, the session ids) remain.
    class Lease {
    public:
        Lease() = default;
        Lease(Transport& transport, EasyHandle easy);
        ~Lease();
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;

        CURL* get() const { return easy_.get(); }
        explicit operator bool() const { return static_cast<bool>(easy_); }

    private:
        void giveBack();

        Transport* transport_ = nullptr;
        EasyHandle easy_;
    };

    static Transport& shared();

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // An idle transfer handle or, when none is left, a new one; empty when
    // curl is out of memory.
    Lease lease();

    // Runs a prepared transfer to its end on the transport's thread and gives
    // curl's result. The caller blocks meanwhile; it owns the handle again
    // when this returns. The transport uses the handle's CURLOPT_PRIVATE.
    CURLcode perform(CURL* easy);

private:
    struct Pending;
    friend class NoDestructor<Transport>;

    Transport();
    void run();
    void startPending(CURLM* multi, std::vector<std::shared_ptr<Pending>>& active);
    void finishDone(std::vector<std::shared_ptr<Pending>>& active);
    void giveBack(EasyHandle easy);
    static int watchSocket(CURL* easy, curl_socket_t socket, int what, void* context, void* known);

    // Idle connections kept for later calls; never less than this floor.
    static constexpr std::size_t MinPoolSize = 64;
    // Idle transfer handles are kept up to the most leased at once, within
    // these bounds.
    static constexpr std::size_t MinIdleTransfers = 64;
    static constexpr std::size_t MaxIdleTransfers = 512;

    CURLM* multi_ = nullptr;
    std::size_t poolSize_ = MinPoolSize; // touched by the transport's thread only
    CURLSH* share_ = nullptr;
    int events_ = -1; // the epoll set of curl's sockets and the wake-up
    int wakeup_ = -1; // an eventfd: transfers came in
    std::mutex mutex_;
    std::vector<std::shared_ptr<Pending>> incoming_;

    std::mutex idleMutex_;
    std::vector<EasyHandle> idle_;
    std::size_t leased_ = 0;
    std::size_t mostLeased_ = 0;
};

} // namespace mirevale::git
