#include "git/Transport.hpp"

#include "domain/NoDestructor.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <utility>

namespace mirevale::git {

namespace {

// The share handle is touched from the loops' threads and from callers
// creating and cleaning up their handles, so it needs its locks.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& shareLocks() {
    static domain::NoDestructor<std::array<std::mutex, CURL_LOCK_DATA_LAST>> locks;
    return *locks;
}

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    shareLocks()[static_cast<std::size_t>(data)].lock();
}

void unlockShare(CURL*, curl_lock_data data, void*) {
    shareLocks()[static_cast<std::size_t>(data)].unlock();
}

// The files this process may open, by its soft limit; unknown or unlimited
// reads as no limit.
std::size_t openFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > std::numeric_limits<std::size_t>::max())
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace

Transport& Transport::shared() {
    // The language makes this one construction safe when threads race to it.
    static domain::NoDestructor<Transport> transport;
    return *transport;
}

Transport::GlobalInit::GlobalInit() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw std::runtime_error(
            "http: the transport could not be set up (curl_global_init failed)");
}

Transport::GlobalInit::~GlobalInit() {
    curl_global_cleanup();
}

Transport::Transport()
    : share_(curl_share_init()) {
    if (!share_)
        throw std::runtime_error(
            "http: the transport could not be set up (curl_share_init failed)");
    const auto set = [this](CURLSHoption option, auto value) {
        if (const CURLSHcode code = curl_share_setopt(share_.get(), option, value);
            code != CURLSHE_OK)
            throw std::runtime_error(
                std::string("http: the transport could not be set up (curl: ") +
                curl_share_strerror(code) + ")");
    };
    set(CURLSHOPT_LOCKFUNC, lockShare);
    set(CURLSHOPT_UNLOCKFUNC, unlockShare);
    // Each loop shares connections and DNS answers among its own transfers;
    // TLS sessions are per handle unless shared here.
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Giving a handle back then never allocates.
    idle_.reserve(MaxIdleTransfers);
    const std::size_t loops =
        std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, MaxLoops);
    // Each loop keeps its share: the accounts are spread evenly over them.
    const std::size_t keptEach = (keptConnectionsFor(openFileLimit()) + loops - 1) / loops;
    loops_.reserve(loops);
    for (std::size_t i = 0; i < loops; ++i)
        loops_.push_back(std::make_unique<TransferLoop>(keptEach));
    // Fewer threads to be had means fewer loops.
    std::size_t started = 0;
    try {
        for (; started < loops_.size(); ++started)
            loops_[started]->start();
    } catch (const std::system_error&) {
        if (started == 0)
            throw std::runtime_error("http: the transport could not be set up (no thread)");
    }
    loops_.resize(started);
    assignment_.emplace(loops_.size(), RememberedAccounts);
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
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share_.get());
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

std::optional<Slots::Slot> Transport::admit(const Deadline& deadline) {
    return slots_.take(deadline);
}

TransferResult Transport::perform(CURL* easy, std::size_t affinity) {
    return loops_[assignment_->loopOf(affinity)]->perform(easy);
}

} // namespace mirevale::git
