#pragma once

#include "domain/NoDestructor.hpp"
#include "git/Deadline.hpp"
#include "git/LoopAssignment.hpp"
#include "git/Slots.hpp"
#include "git/TransferLoop.hpp"

#include <algorithm>
#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <optional>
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
// driving a curl multi handle with its share of the kept-alive connections,
// and one TLS session cache for all. Each account's transfers run on the loop
// it was given, the accounts spread evenly over the loops, so the requests of
// one account keep finding their connection while many accounts' requests are
// handled side by side. At most MaxTransfers run at once and the kept
// connections are sized from the open-file limit, so that any number of
// accounts stays within the process's open files. Built on first use and
// never torn down: a call may still be under way when the process exits.
class Transport {
public:
    // Transfers under way at once, in all: far more than the accounts a user
    // has. Each holds a socket, or curl's resolver pair of sockets while its
    // host name resolves.
    static constexpr std::size_t MaxTransfers = 256;
    // Bounds of the idle connections kept for later calls, in all loops together.
    static constexpr std::size_t MinKeptConnections = 16;
    // Far more than the accounts a user has; a high limit of open files still
    // leaves no more sockets than this behind a call of thousands of accounts.
    static constexpr std::size_t MaxKeptConnections = 1024;

    // The connections kept in a process that may open `openFiles` files (the
    // soft limit when the transport is built): the transfers under way may
    // need two files each, and half of what is left is kept, the other half
    // being the rest of the process's. Under the common limit of 1,024 that
    // is 256, and the transport holds at most about 780 files (about 520 once
    // names are resolved).
    static constexpr std::size_t keptConnectionsFor(std::size_t openFiles) {
        const std::size_t transfers = 2 * MaxTransfers;
        const std::size_t left = openFiles > transfers ? openFiles - transfers : 0;
        return std::clamp(left / 2, MinKeptConnections, MaxKeptConnections);
    }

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

    // Waits for room for one more transfer, no longer than `deadline`; empty
    // when the deadline came first. The transfer runs while the slot is held.
    std::optional<Slots::Slot> admit(const Deadline& deadline);

    // Runs a prepared transfer to its end on the loop of the account that
    // `affinity` stands for and gives curl's result, or the loop's failure.
    // The caller blocks meanwhile; it owns the handle again when this
    // returns. The transport uses the handle's CURLOPT_PRIVATE.
    TransferResult perform(CURL* easy, std::size_t affinity);

private:
    friend class domain::NoDestructor<Transport>;

    Transport();
    void giveBack(EasyHandle easy);

    // Enough loops that many accounts' answers are read side by side, few
    // enough that each loop's pool serves its accounts again.
    static constexpr std::size_t MaxLoops = 4;
    // Accounts whose loop is remembered: every account that may have a kept
    // connection, and many more.
    static constexpr std::size_t RememberedAccounts = 4 * MaxKeptConnections;
    // Idle transfer handles are kept up to the most leased at once, within
    // these bounds; a handle is leased only with room for its transfer.
    static constexpr std::size_t MinIdleTransfers = 64;
    static constexpr std::size_t MaxIdleTransfers = MaxTransfers;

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
    // Made once the loops that could be started are known.
    std::optional<LoopAssignment> assignment_;

    std::mutex idleMutex_;
    std::vector<EasyHandle> idle_;
    std::size_t leased_ = 0;
    std::size_t mostLeased_ = 0;

    Slots slots_{MaxTransfers};
};

} // namespace mirevale::git
