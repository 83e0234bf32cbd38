#include "ProviderServer.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace mirevale::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MaxHead = 64 * 1024;
constexpr std::size_t MaxBody = 1024 * 1024;

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Error";
    }
}

std::string message(int status, const std::string& body, bool close) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason(status)) +
                      "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

class ProviderServer::Loop {
public:
    Loop(const ProviderModel& model, std::chrono::microseconds latency, ServerCounters& counters,
         int listener, std::string origin)
        : model_(model)
        , latency_(latency)
        , counters_(counters)
        , listener_(listener)
        , origin_(std::move(origin)) {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (epoll_ < 0 || timer_ < 0)
            fail("event loop");
        // Every loop waits on the one listening socket; the kernel wakes only one.
        epoll_event event{.events = EPOLLIN | EPOLLEXCLUSIVE, .data = {.fd = listener_}};
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event) < 0)
            fail("event loop");
        event = {.events = EPOLLIN, .data = {.fd = timer_}};
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &event) < 0)
            fail("event loop");
    }

    [[noreturn]] void run() {
        std::vector<epoll_event> events(512);
        for (;;) {
            const int count =
                epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), -1);
            if (count < 0 && errno != EINTR)
                fail("epoll_wait");
            // What arrived now is answered a delay from now, however long
            // this loop takes to make the answers.
            arrival_ = Clock::now();
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                if (fd == listener_)
                    acceptAll();
                else if (fd == timer_)
                    fireDue();
                else
                    serviceConnection(fd, events[i].events);
            }
        }
    }

private:
    struct Connection {
        std::uint64_t serial = 0;
        std::string in;
        std::string out;
        bool waiting = false; // an answer is due; the next request waits for it
        bool closeAfterWrite = false;
        bool watchingWrites = false;
    };
    // Every answer has the same delay, so answers fall due in arrival order.
    struct Due {
        Clock::time_point at;
        int fd;
        std::uint64_t serial;
        std::string message;
        bool close;
    };

    void acceptAll() {
        for (;;) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // EAGAIN, or out of descriptors: the backlog keeps it
            }
            counters_.accepted.fetch_add(1, std::memory_order_relaxed);
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            epoll_event event{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = fd}};
            if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) < 0) {
                ::close(fd);
                continue;
            }
            connections_[fd] = Connection{.serial = ++serial_};
        }
    }

    void serviceConnection(int fd, std::uint32_t events) {
        auto found = connections_.find(fd);
        if (found == connections_.end())
            return;
        Connection& connection = found->second;
        if (events & EPOLLOUT) {
            if (!flush(fd, connection))
                return;
        }
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            char buffer[16384];
            for (;;) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got > 0) {
                    connection.in.append(buffer, static_cast<std::size_t>(got));
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                closeConnection(fd); // end of stream or a failure
                return;
            }
            takeRequests(fd, connection);
        }
    }

    // Takes the next whole request off the input; each waits for the answer to
    // the one before, whose delivery comes back here.
    void takeRequests(int fd, Connection& connection) {
        if (connection.waiting)
            return;
        {
            const auto headEnd = connection.in.find("\r\n\r\n");
            if (headEnd == std::string::npos) {
                if (connection.in.size() > MaxHead)
                    return refuse(fd, connection);
                return;
            }
            const std::string_view head(connection.in.data(), headEnd);
            const auto lineEnd = head.find("\r\n");
            const auto requestLine = head.substr(0, lineEnd);
            const auto firstSpace = requestLine.find(' ');
            const auto secondSpace = requestLine.find(' ', firstSpace + 1);
            if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos)
                return refuse(fd, connection);
            const auto method = requestLine.substr(0, firstSpace);
            const auto target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);

            std::size_t length = 0;
            bool authorized = false;
            bool close = false;
            std::size_t at = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
            while (at < head.size()) {
                const auto end = std::min(head.find("\r\n", at), head.size());
                const auto line = head.substr(at, end - at);
                at = end + 2;
                const auto colon = line.find(':');
                if (colon == std::string_view::npos)
                    continue;
                const auto name = lower(line.substr(0, colon));
                const auto value = trimmed(line.substr(colon + 1));
                if (name == "content-length")
                    length = std::strtoull(std::string(value).c_str(), nullptr, 10);
                else if (name == "authorization")
                    authorized = !value.empty();
                else if (name == "connection")
                    close = lower(value) == "close";
                else if (name == "transfer-encoding")
                    return refuse(fd, connection); // the library always sends a length
            }
            if (length > MaxBody)
                return refuse(fd, connection);
            const std::size_t total = headEnd + 4 + length;
            if (connection.in.size() < total)
                return;

            counters_.requests.fetch_add(1, std::memory_order_relaxed);
            const std::string_view body(connection.in.data() + headEnd + 4, length);
            std::string out = answer(method, target, authorized, body, close);
            connection.in.erase(0, total);
            connection.waiting = true;
            schedule(fd, connection, std::move(out), close);
        }
    }

    // An answer depends on nothing but its request. A real provider builds it
    // on another machine; here building it would take the cores the library
    // is measured on, so each loop builds each distinct answer once.
    std::string answer(std::string_view method, std::string_view target, bool authorized,
                       std::string_view body, bool close) {
        std::string key;
        key.reserve(method.size() + target.size() + body.size() + 4);
        key.append(method).append(" ").append(target).append(authorized ? " a " : " - ");
        key.append(close ? "c " : "k ").append(body);
        auto found = answers_.find(key);
        if (found == answers_.end()) {
            const Reply reply = model_.answer(method, target, origin_, authorized, body);
            found =
                answers_.emplace(std::move(key), message(reply.status, reply.body, close)).first;
        }
        return found->second;
    }

    void refuse(int fd, Connection& connection) {
        connection.in.clear();
        connection.waiting = true;
        schedule(fd, connection, message(400, R"({"message":"bad request"})", true), true);
    }

    void schedule(int fd, Connection& connection, std::string out, bool close) {
        if (latency_.count() <= 0) {
            deliver(fd, connection, std::move(out), close);
            return;
        }
        const bool wasEmpty = due_.empty();
        due_.push_back({arrival_ + latency_, fd, connection.serial, std::move(out), close});
        if (wasEmpty)
            arm();
    }

    void arm() {
        itimerspec spec{};
        if (!due_.empty()) {
            const auto since = due_.front().at.time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
            spec.it_value.tv_sec = seconds.count();
            spec.it_value.tv_nsec =
                std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
            // A time of zero would disarm the timer instead.
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
                spec.it_value.tv_nsec = 1;
        }
        timerfd_settime(timer_, TFD_TIMER_ABSTIME, &spec, nullptr);
    }

    void fireDue() {
        std::uint64_t expirations = 0;
        while (::read(timer_, &expirations, sizeof expirations) > 0) {
        }
        const auto now = Clock::now();
        while (!due_.empty() && due_.front().at <= now) {
            Due due = std::move(due_.front());
            due_.pop_front();
            auto found = connections_.find(due.fd);
            if (found == connections_.end() || found->second.serial != due.serial)
                continue; // the client went away meanwhile
            deliver(due.fd, found->second, std::move(due.message), due.close);
        }
        arm();
    }

    void deliver(int fd, Connection& connection, std::string out, bool close) {
        connection.out += out;
        connection.closeAfterWrite = close;
        connection.waiting = false;
        if (!flush(fd, connection))
            return;
        counters_.answered(Clock::now());
        if (!close)
            takeRequests(fd, connection);
    }

    // Writes what it can; false when the connection is gone.
    bool flush(int fd, Connection& connection) {
        std::size_t sent = 0;
        while (sent < connection.out.size()) {
            const ssize_t put = ::send(fd, connection.out.data() + sent,
                                       connection.out.size() - sent, MSG_NOSIGNAL);
            if (put > 0) {
                sent += static_cast<std::size_t>(put);
                continue;
            }
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            closeConnection(fd);
            return false;
        }
        connection.out.erase(0, sent);
        const bool pending = !connection.out.empty();
        if (!pending && connection.closeAfterWrite) {
            closeConnection(fd);
            return false;
        }
        if (pending != connection.watchingWrites) {
            epoll_event event{.events = EPOLLIN | EPOLLRDHUP | (pending ? EPOLLOUT : 0u),
                              .data = {.fd = fd}};
            epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
            connection.watchingWrites = pending;
        }
        return true;
    }

    void closeConnection(int fd) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        connections_.erase(fd);
    }

    const ProviderModel& model_;
    std::chrono::microseconds latency_;
    ServerCounters& counters_;
    int listener_;
    std::string origin_;
    int epoll_ = -1;
    int timer_ = -1;
    std::uint64_t serial_ = 0;
    Clock::time_point arrival_;
    std::unordered_map<int, Connection> connections_;
    std::deque<Due> due_;
    std::unordered_map<std::string, std::string> answers_;
};

void ServerCounters::answered(std::chrono::steady_clock::time_point when) {
    const std::int64_t at =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    std::int64_t latest = lastAnswerNs.load(std::memory_order_relaxed);
    while (latest < at &&
           !lastAnswerNs.compare_exchange_weak(latest, at, std::memory_order_relaxed)) {
    }
}

ProviderServer::ProviderServer(ProviderModel model, std::chrono::microseconds latency,
                               ServerCounters& counters)
    : model_(std::move(model))
    , latency_(latency)
    , counters_(counters) {}

ProviderServer::~ProviderServer() {
    if (listener_ >= 0)
        ::close(listener_);
}

int ProviderServer::listen() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        fail("bind");
    // A long backlog: hundreds of accounts connect within the same millisecond.
    if (::listen(listener_, 4096) < 0)
        fail("listen");
    socklen_t size = sizeof address;
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) < 0)
        fail("getsockname");
    port_ = ntohs(address.sin_port);
    return port_;
}

void ProviderServer::serve(int threads) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
    std::vector<std::thread> others;
    for (int i = 1; i < threads; ++i)
        others.emplace_back([&] { Loop(model_, latency_, counters_, listener_, origin).run(); });
    Loop(model_, latency_, counters_, listener_, origin).run();
}

} // namespace mirevale::bench
