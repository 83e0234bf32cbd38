#pragma once

#include "domain/NoDestructor.hpp"
#include "git/TransferLoop.hpp"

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

// The one HTTP transport of the process: a few transfer loops, each a thread
// driving a curl multi handle with a pool of kept-alive connections, and one
// TLS session cache for all. A transfer runs on the loop its affinity picks,
// so the requests of one account keep finding their connection while many
// accounts' requests are handled side by side. Built on first use and never
// torn down: a call may still be under way when the process exits.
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

    // Runs a prepared transfer to its end on the loop that `affinity` picks
    // and gives curl's result, or the loop's failure. The caller blocks
    // meanwhile; it owns the handle again when this returns. The transport
    // uses the handle's CURLOPT_PRIVATE.
    TransferResult perform(CURL* easy, std::size_t affinity);

private:
    friend class domain::NoDestructor<Transport>;

    Transport();
    void giveBack(EasyHandle easy);

    // Idle connections each loop keeps for later calls; never less than this floor.
    static constexpr std::size_t MinPoolSize = 64;
    // Enough loops that many accounts' answers are read side by side, few
    // enough that each loop's pool serves its accounts again.
    static constexpr std::size_t MaxLoops = 4;
    // Idle transfer handles are kept up to the most leased at once, within
    // these bounds.
    static constexpr std::size_t MinIdleTransfers = 64;
    static constexpr std::size_t MaxIdleTransfers = 512;

    // curl's global state, taken for good once the transport is built; given
    // back when building it fails.
    struct GlobalInit {
        GlobalInit();
        ~GlobalInit();
        GlobalInit(const GlobalInit&) = delete;
        GlobalInit& operator=(const GlobalInit&) = delete;
    };
    struct ShareDeleter {
        void operator()(CURLSH* share) const { curl_share_cleanup(share); }
    };

    GlobalInit global_;
    std::unique_ptr<CURLSH, ShareDeleter> share_;
    std::vector<std::unique_ptr<TransferLoop>> loops_;

    std::mutex idleMutex_;
    std::vector<EasyHandle> idle_;
    std::size_t leased_ = 0;
    std::size_t mostLeased_ = 0;
};

} // namespace mirevale::git
