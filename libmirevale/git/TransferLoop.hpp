#pragma once

#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <vector>

namespace mirevale::git {

// One thread driving a curl multi handle through curl's socket interface and
// epoll. The transfers handed to it run there, and the connections they open
// stay in its pool for the next transfers to the same place. Built once and
// never torn down: a call may still be under way when the process exits.
class TransferLoop {
public:
    explicit TransferLoop(long firstPoolSize);

    // Starts the loop's thread, which uses the loop from then on: a started
    // loop must never be destroyed. Throws std::system_error when no thread
    // can be started.
    void start();

    TransferLoop(const TransferLoop&) = delete;
    TransferLoop& operator=(const TransferLoop&) = delete;

    // Runs a prepared transfer to its end on the loop's thread and gives
    // curl's result. The caller blocks meanwhile; it owns the handle again
    // when this returns. The loop uses the handle's CURLOPT_PRIVATE.
    CURLcode perform(CURL* easy);

private:
    struct Pending;

    void run();
    void startPending(std::vector<std::shared_ptr<Pending>>& active);
    void finishDone(std::vector<std::shared_ptr<Pending>>& active);
    static int watchSocket(CURL* easy, curl_socket_t socket, int what, void* context, void* known);

    CURLM* multi_ = nullptr;
    std::size_t poolSize_; // touched by the loop's thread only
    int events_ = -1;      // the epoll set of curl's sockets and the wake-up
    int wakeup_ = -1;      // an eventfd: transfers came in
    std::mutex mutex_;
    std::vector<std::shared_ptr<Pending>> incoming_;
};

} // namespace mirevale::git
