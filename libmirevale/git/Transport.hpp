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
// thread of its own, so that every client and every call draws on one pool of
// kept-alive connections (and one DNS and TLS session cache). Built on first
// use and never torn down: a call may still be under way when the process
// exits.
class Transport {
public:
    static Transport& shared();

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // A new transfer handle that shares the transport's TLS sessions.
    EasyHandle newTransfer() const;

    // Runs a prepared transfer to its end on the transport's thread and gives
    // curl's result. The caller blocks meanwhile; it owns the handle again
    // when this returns.
    CURLcode perform(CURL* easy);

private:
    struct Pending;
    friend class NoDestructor<Transport>;

    Transport();
    void run();
    void startPending(CURLM* multi, std::vector<std::shared_ptr<Pending>>& active);

    // Idle connections kept for later calls; never less than this floor.
    static constexpr std::size_t MinPoolSize = 64;

    CURLM* multi_ = nullptr;
    std::size_t poolSize_ = MinPoolSize; // touched by the transport's thread only
    CURLSH* share_ = nullptr;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Pending>> incoming_;
};

} // namespace mirevale::git
