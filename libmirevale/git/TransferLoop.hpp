#pragma once

#include <chrono>
#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <thread>
#include <utility>
#include <vector>

namespace mirevale::git {

// How a transfer ended: curl's result, unless the loop itself failed it.
struct TransferResult {
    CURLcode code = CURLE_OK;
    // What went wrong in the loop, when it failed the transfer; empty otherwise.
    std::string failure;
};

// The calls through which the loop reaches the system and curl's multi
// interface; the defaults are the real ones, tests put in failing ones.
struct TransferLoopCalls {
    CURLM* (*multiInit)() = curl_multi_init;
    int (*epollCreate)(int flags) = epoll_create1;
    int (*eventFd)(unsigned initial, int flags) = ::eventfd;
    int (*epollCtl)(int epoll, int operation, int fd, epoll_event* event) = epoll_ctl;
    int (*epollWait)(int epoll, epoll_event* events, int count, int timeoutMs) = epoll_wait;
    CURLMcode (*addHandle)(CURLM* multi, CURL* easy) = curl_multi_add_handle;
};

// A file descriptor that is closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// One thread driving a curl multi handle through curl's socket interface and
// epoll, woken by curl's sockets, its timer and new transfers only. The
// transfers handed to it run there. The first `poolSize` transfers under way
// at once keep their connections in the loop's pool for the next transfers to
// the same place; the connections of any more close when they end, so that a
// burst leaves no more than the pool behind.
class TransferLoop {
public:
    // Throws std::runtime_error when the multi handle, the epoll set or the
    // wake-up cannot be had; whatever was had by then is released.
    explicit TransferLoop(std::size_t poolSize, const TransferLoopCalls& calls = {});
    // Stops the thread; transfers still under way fail.
    ~TransferLoop();

    // Starts the loop's thread, which uses the loop from then on. Throws
    // std::system_error when no thread can be started.
    void start();

    TransferLoop(const TransferLoop&) = delete;
    TransferLoop& operator=(const TransferLoop&) = delete;

    // Runs a prepared transfer to its end on the loop's thread and gives
    // curl's result, or the loop's failure. The caller blocks meanwhile; it
    // owns the handle again when this returns. The loop uses the handle's
    // CURLOPT_PRIVATE.
    TransferResult perform(CURL* easy);

private:
    struct Pending;
    using Clock = std::chrono::steady_clock;

    void run();
    void wake();
    bool startPending();
    void act(curl_socket_t socket, int flags);
    void fireTimer();
    int waitMilliseconds() const;
    void finishDone();
    CURLMcode admit(Pending& pending);
    void release(const Pending& pending);
    CURLMcode setCacheSize(std::size_t connections);
    void failUnwatched();
    std::shared_ptr<Pending> findActive(CURL* easy);
    void fail(const std::shared_ptr<Pending>& pending, const std::string& failure);
    void failAll(const std::string& failure);
    void stop(const std::string& reason);
    void setTimer(long milliseconds);
    static int watchSocket(CURL* easy, curl_socket_t socket, int what, void* context, void* known);
    static int onTimer(CURLM* multi, long milliseconds, void* context);

    TransferLoopCalls calls_;
    FileDescriptor events_; // the epoll set of curl's sockets and the wake-up
    FileDescriptor wakeup_; // an eventfd: transfers came in, or the loop is to stop

    // Touched by the loop's thread only.
    std::size_t poolSize_;
    std::size_t keeping_ = 0; // active transfers whose connection stays in the pool
    std::size_t passing_ = 0; // active transfers whose connection closes when they end
    std::vector<std::shared_ptr<Pending>> active_;
    bool hasTimer_ = false; // curl asked to be called back at deadline_
    Clock::time_point deadline_;
    bool timerSet_ = false; // curl set its timer during the latest timer pass
    std::vector<std::pair<CURL*, std::string>> unwatched_; // transfers whose socket epoll refused

    std::mutex mutex_;
    std::vector<std::shared_ptr<Pending>> incoming_;
    bool quit_ = false;
    std::string stopped_; // why the loop stopped; empty while it runs

    std::thread thread_;

    // Declared last, so destroyed first: its cleanup calls back into the loop
    // about the sockets it closes.
    MultiHandle multi_;
};

} // namespace mirevale::git
