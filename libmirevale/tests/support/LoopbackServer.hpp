#pragma once

#include <chrono>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mirevale::testing {

// An HTTP server on 127.0.0.1 that plays a provider: every request of any
// method and path goes to one handler, and is recorded for the test to check.
class LoopbackServer {
public:
    struct Recorded {
        std::string method;
        std::string path;                                // decoded path, as the server read it
        std::string target;                              // path and query exactly as sent
        std::multimap<std::string, std::string> headers; // names in lower case
        std::string body;
        std::string peer; // "address:port" of the client connection
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Each kept-alive connection holds one of the server's workers. An idle
    // connection is closed after `keepAlive`; the server's destructor waits
    // that long for the clients' idle connections.
    explicit LoopbackServer(std::size_t workers = 64,
                            std::chrono::seconds keepAlive = std::chrono::seconds(1));
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void handle(Handler handler);

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string baseURL() const;

    std::vector<Recorded> requests() const;
    // Client connections seen, told apart by their source port.
    std::size_t connections() const;
    void clearRecords();

private:
    void serve(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<Recorded> requests_;
    std::set<std::string> peers_;
};

} // namespace mirevale::testing
