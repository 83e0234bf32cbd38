#include "LoopbackServer.hpp"

#include <algorithm>
#include <cctype>
#include <sys/socket.h>

namespace mirevale::testing {

LoopbackServer::LoopbackServer(std::size_t workers, std::chrono::seconds keepAlive) {
    // Kept-alive connections each hold a worker, so allow many at once.
    server_.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    const auto route = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    server_.Get(".*", route);
    server_.Post(".*", route);
    server_.Put(".*", route);
    server_.Delete(".*", route);
    // A proxy's tunnel request has no route of its own.
    server_.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (request.method != "CONNECT")
                return httplib::Server::HandlerResponse::Unhandled;
            serve(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    // Connection counts must not change because the server gave up on one.
    server_.set_keep_alive_max_count(1000);
    // Clients keep connections open; a short idle wait lets the server stop
    // soon after a test without cutting off requests sent back to back.
    server_.set_keep_alive_timeout(keepAlive.count());
    int listener = -1;
    server_.set_socket_options([&listener](socket_t socket) {
        httplib::default_socket_options(socket);
        listener = socket;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // cpp-httplib listens with a backlog of 5: a burst of clients connecting
    // at once would wait a second or more for their handshakes to be retried.
    if (listener >= 0)
        ::listen(listener, SOMAXCONN);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
    server_.stop();
    thread_.join();
}

void LoopbackServer::handle(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::string LoopbackServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<LoopbackServer::Recorded> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::connections() const {
    std::lock_guard lock(mutex_);
    return peers_.size();
}

void LoopbackServer::clearRecords() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    peers_.clear();
}

void LoopbackServer::serve(const httplib::Request& request, httplib::Response& response) {
    Recorded recorded{
        request.method, request.path,
        request.target, {},
        request.body,   request.remote_addr + ":" + std::to_string(request.remote_port)};
    for (const auto& [name, value] : request.headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        recorded.headers.emplace(std::move(lower), value);
    }
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        peers_.insert(recorded.peer);
        requests_.push_back(recorded);
        handler = handler_;
    }
    if (handler)
        handler(request, response);
    else
        response.status = 404;
}

} // namespace mirevale::testing
