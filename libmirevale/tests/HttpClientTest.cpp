#include "git/HttpClient.hpp"

#include "LoopbackServer.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

using namespace mirevale;
using git::HttpClient;
using git::HttpRequest;
using git::HttpResponse;
using git::ProxySettings;
using mirevale::testing::LoopbackServer;

namespace {

using namespace std::chrono_literals;

// No proxy at all, whatever the environment of the test run says. No
// time-out either, unless the test is about one: a slow run must not fail
// for time (a stuck exchange still ends at the test's own time limit).
HttpClient directClient(std::chrono::milliseconds timeout = 0ms) {
    return HttpClient(timeout, ProxySettings{});
}

HttpRequest get(std::string url) {
    return HttpRequest{.method = "GET", .url = std::move(url)};
}

HttpRequest post(std::string url, std::string body) {
    return HttpRequest{
        .method = "POST",
        .url = std::move(url),
        .headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer secret-token"}},
        .body = std::move(body)};
}

std::string gzip(const std::string& text) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::optional<std::string> header(const LoopbackServer::Recorded& recorded,
                                  const std::string& name) {
    const auto found = recorded.headers.find(name);
    if (found == recorded.headers.end())
        return std::nullopt;
    return found->second;
}

TEST(HttpClientTest, SendsItsOwnHeadersAndNoOthers) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    const auto answer = directClient().send({.method = "GET",
                                             .url = server.baseURL() + "/x",
                                             .headers = {{"Accept", "application/json"}}});
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "ok");
    EXPECT_EQ(answer->url, server.baseURL() + "/x");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(header(sent, "accept"), "application/json");
    ASSERT_TRUE(header(sent, "user-agent"));
    EXPECT_EQ(header(sent, "user-agent")->rfind("Mirevale/", 0), 0u);
    EXPECT_TRUE(header(sent, "accept-encoding"));
    EXPECT_FALSE(header(sent, "expect"));
    EXPECT_FALSE(header(sent, "cookie"));
    EXPECT_FALSE(header(sent, "authorization"));
}

TEST(HttpClientTest, PostsALargeBodyByteExactWithoutWaitingForContinue) {
    LoopbackServer server;
    server.handle([](const auto& request, auto& response) {
        response.set_content(std::to_string(request.body.size()), "text/plain");
    });
    // Large enough that curl would otherwise ask "Expect: 100-continue".
    std::string body(2 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 131 % 251);
    const auto answer = directClient().send(post(server.baseURL() + "/graphql", body));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, std::to_string(body.size()));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_TRUE(requests[0].body == body);
    EXPECT_EQ(header(requests[0], "content-length"), std::to_string(body.size()));
    EXPECT_EQ(header(requests[0], "content-type"), "application/json");
    EXPECT_EQ(header(requests[0], "authorization"), "Bearer secret-token");
    EXPECT_FALSE(header(requests[0], "expect"));
}

TEST(HttpClientTest, UndoesACompressedAnswer) {
    LoopbackServer server;
    const std::string text = R"({"data":{"viewer":{"login":"octo"}}})" + std::string(5000, ' ');
    server.handle([&text](const auto&, auto& response) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzip(text), "application/json");
    });
    const auto answer = directClient().send(get(server.baseURL() + "/"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, text);
}

TEST(HttpClientTest, GivesAnyStatusWithItsBody) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) {
        response.status = 500;
        response.set_content("broken\n\"here\"", "text/plain");
    });
    const auto answer = directClient().send(get(server.baseURL() + "/"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(answer->body, "broken\n\"here\"");
}

TEST(HttpClientTest, KeepsOnlyTheStartOfALongFailureBody) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) {
        response.status = 502;
        response.set_content(std::string(HttpClient::MaxFailureBody * 4, 'x'), "text/plain");
    });
    const auto answer = directClient().send(get(server.baseURL() + "/"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->status, 502);
    EXPECT_EQ(answer->body, std::string(HttpClient::MaxFailureBody, 'x'));
}

TEST(HttpClientTest, FailsOnAnEndlessAnswer) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) {
        response.set_chunked_content_provider("application/json", [](std::size_t, auto& sink) {
            // Bounded, in case the client kept reading.
            const std::string block(1024 * 1024, ' ');
            for (int i = 0; i < 64; ++i) {
                if (!sink.write(block.data(), block.size()))
                    return false;
            }
            sink.done();
            return true;
        });
    });
    // Only the size limit can end it, however slowly the machine sends.
    const auto answer = directClient().send(get(server.baseURL() + "/huge"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
    EXPECT_EQ(answer.error().message(),
              "Get \"" + server.baseURL() + "/huge\": http: answer body larger than 32 MiB");
}

struct RedirectCase {
    int status;
    std::string followingMethod;
    bool bodyRepeated;
};

class RedirectTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTest, PostFollowsTheStandardPolicy) {
    const auto& param = GetParam();
    LoopbackServer server;
    server.handle([&param](const auto& request, auto& response) {
        if (request.path == "/start") {
            response.status = param.status;
            response.set_header("Location", "/target?x=1");
            response.set_content("moved", "text/plain");
            return;
        }
        response.set_content("arrived", "text/plain");
    });
    const auto answer = directClient().send(post(server.baseURL() + "/start", R"({"a":1})"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "arrived");
    EXPECT_EQ(answer->url, server.baseURL() + "/target?x=1");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, param.followingMethod);
    EXPECT_EQ(requests[1].body, param.bodyRepeated ? R"({"a":1})" : "");
    EXPECT_EQ(header(requests[1], "content-length").has_value(), param.bodyRepeated);
    // The same host keeps the credentials.
    EXPECT_EQ(header(requests[1], "authorization"), "Bearer secret-token");
}

INSTANTIATE_TEST_SUITE_P(
    HttpClientTest, RedirectTest,
    ::testing::Values(RedirectCase{301, "GET", false}, RedirectCase{302, "GET", false},
                      RedirectCase{303, "GET", false}, RedirectCase{307, "POST", true},
                      RedirectCase{308, "POST", true}),
    [](const auto& info) { return "Status" + std::to_string(info.param.status); });

TEST(HttpClientTest, RedirectToAnotherHostDropsAuthorization) {
    LoopbackServer target;
    target.handle([](const auto&, auto& response) { response.set_content("there", "text/plain"); });
    LoopbackServer origin;
    const std::string elsewhere = "http://localhost:" + std::to_string(target.port()) + "/landing";
    origin.handle(
        [&elsewhere](const auto&, auto& response) { response.set_redirect(elsewhere, 302); });

    const auto answer = directClient().send(post(origin.baseURL() + "/graphql", "{}"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "there");
    EXPECT_EQ(answer->url, elsewhere);
    ASSERT_EQ(origin.requests().size(), 1u);
    EXPECT_EQ(header(origin.requests()[0], "authorization"), "Bearer secret-token");
    const auto landed = target.requests();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_FALSE(header(landed[0], "authorization"));
    EXPECT_TRUE(header(landed[0], "user-agent"));
}

TEST(HttpClientTest, StoresNoCookies) {
    LoopbackServer server;
    server.handle([](const auto& request, auto& response) {
        if (request.path == "/first") {
            response.set_header("Set-Cookie", "session=abc; Path=/");
            response.set_redirect("/second", 302);
            return;
        }
        response.set_content("ok", "text/plain");
    });
    const auto client = directClient();
    ASSERT_TRUE(client.send(get(server.baseURL() + "/first")));
    ASSERT_TRUE(client.send(get(server.baseURL() + "/third")));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests)
        EXPECT_FALSE(header(request, "cookie")) << request.path;
}

class RedirectChainTest : public ::testing::TestWithParam<int> {};

TEST_P(RedirectChainTest, FollowsAtMostNineRedirects) {
    const int redirects = GetParam();
    LoopbackServer server;
    server.handle([redirects](const auto& request, auto& response) {
        const int step = std::stoi(request.path.substr(1));
        if (step < redirects)
            response.set_redirect("/" + std::to_string(step + 1), 302);
        else
            response.set_content("end", "text/plain");
    });
    const auto answer = directClient().send(get(server.baseURL() + "/0"));
    if (redirects <= 9) {
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(answer->body, "end");
        EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(redirects + 1));
        return;
    }
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
    EXPECT_EQ(answer.error().message().rfind("Get \"" + server.baseURL() + "/0\": ", 0), 0u)
        << answer.error().message();
    EXPECT_EQ(server.requests().size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(HttpClientTest, RedirectChainTest, ::testing::Values(1, 9, 10, 11),
                         [](const auto& info) { return std::to_string(info.param) + "Redirects"; });

class RefusedSchemeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedSchemeTest, RedirectLeavesHttpOnlyToFail) {
    LoopbackServer server;
    const std::string location = GetParam();
    server.handle(
        [&location](const auto&, auto& response) { response.set_redirect(location, 302); });
    const auto answer = directClient().send(get(server.baseURL() + "/"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_P(RefusedSchemeTest, AddressLeavesHttpOnlyToFail) {
    const auto answer = directClient().send(get(GetParam()));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
}

INSTANTIATE_TEST_SUITE_P(HttpClientTest, RefusedSchemeTest,
                         ::testing::Values("file:///etc/passwd", "ftp://127.0.0.1:1/x",
                                           "gopher://127.0.0.1:1/x", "dict://127.0.0.1:1/x"),
                         [](const auto& info) {
                             return info.param.substr(0, info.param.find(':'));
                         });

TEST(HttpClientTest, TimeOutBoundsTheExchange) {
    LoopbackServer server;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    server.handle([released](const auto&, auto& response) {
        released.wait_for(10s);
        response.set_content("late", "text/plain");
    });
    const auto answer =
        HttpClient(200ms, ProxySettings{})
            .send(get("http://user:hunter2@127.0.0.1:" + std::to_string(server.port()) + "/slow"));
    release.set_value();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
    const auto& message = answer.error().message();
    EXPECT_EQ(message.rfind("Get \"http://user:***@127.0.0.1:" + std::to_string(server.port()) +
                                "/slow\": ",
                            0),
              0u)
        << message;
    EXPECT_EQ(message.find("hunter2"), std::string::npos);
}

TEST(HttpClientTest, TimeOutAlsoBoundsTheBody) {
    LoopbackServer server;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    server.handle([released](const auto&, auto& response) {
        response.set_chunked_content_provider("text/plain", [released](std::size_t, auto& sink) {
            sink.write("start", 5);
            released.wait_for(10s);
            sink.done();
            return true;
        });
    });
    const auto answer = HttpClient(200ms, ProxySettings{}).send(get(server.baseURL() + "/"));
    release.set_value();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
}

struct DeadlineCase {
    const char* name;
    std::chrono::milliseconds timeout; // the client's own
    std::chrono::milliseconds left;    // from now to the request's deadline
    bool byDeadline;                   // the failure is the deadline's
};

class DeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

// The server holds its answer until the exchange is over: only the client's
// time-out or the request's deadline can end it, whichever comes first.
TEST_P(DeadlineTest, EndsTheExchangeAtTheDeadlineOrItsOwnTimeOut) {
    const DeadlineCase& row = GetParam();
    LoopbackServer server;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    server.handle([released](const auto&, auto& response) {
        released.wait_for(60s);
        response.set_content("late", "text/plain");
    });
    HttpRequest request = post(server.baseURL() + "/slow", "{}");
    request.deadline = git::Deadline::after(row.left);
    const auto answer = HttpClient(row.timeout, ProxySettings{}).send(request);
    release.set_value();

    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
    if (row.byDeadline) {
        EXPECT_EQ(answer.error().message(), request.deadline.error().message());
    } else {
        EXPECT_EQ(answer.error().message().rfind("Post \"" + server.baseURL() + "/slow\": ", 0), 0u)
            << answer.error().message();
    }
    if (row.left.count() == 0) {
        EXPECT_TRUE(server.requests().empty()) << "sent after its deadline";
    }
}

INSTANTIATE_TEST_SUITE_P(HttpClientTest, DeadlineTest,
                         ::testing::Values(DeadlineCase{"PassedSendsNothing", 60s, 0ms, true},
                                           DeadlineCase{"CutsTheExchangeShort", 60s, 200ms, true},
                                           DeadlineCase{"OwnTimeOutWhenShorter", 200ms,
                                                        std::chrono::minutes(10), false}),
                         [](const auto& info) { return info.param.name; });

struct BadHeaderCase {
    std::string label;
    std::string name;
    std::string value;
};

class BadHeaderTest : public ::testing::TestWithParam<BadHeaderCase> {};

TEST_P(BadHeaderTest, IsRefusedBeforeSendingWithoutEcho) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    HttpRequest request = post(server.baseURL() + "/graphql", "{}");
    request.headers.emplace_back(GetParam().name, GetParam().value);
    const auto answer = directClient().send(request);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
    EXPECT_EQ(answer.error().message().find("s3cr3t"), std::string::npos)
        << answer.error().message();
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    HttpClientTest, BadHeaderTest,
    ::testing::Values(BadHeaderCase{"CarriageReturnLineFeed", "Authorization",
                                    "Bearer s3cr3t\r\nX-Injected: 1"},
                      BadHeaderCase{"LineFeed", "Authorization", "Bearer s3cr3t\n"},
                      BadHeaderCase{"Nul", "Authorization", std::string("Bearer s3cr3t\0x", 15)},
                      BadHeaderCase{"Delete", "Authorization", "Bearer s3cr3t\x7f"},
                      BadHeaderCase{"StartOfHeading", "Authorization", "Bearer \x01s3cr3t"},
                      BadHeaderCase{"BlankInName", "X-s3cr3t Name", "v"},
                      BadHeaderCase{"EmptyName", "", "s3cr3t"}),
    [](const auto& info) { return info.param.label; });

TEST(HttpClientTest, MasksThePasswordInTheAnswerAddress) {
    LoopbackServer server;
    server.handle([](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    const auto answer = directClient().send(
        get("http://me:pa55@127.0.0.1:" + std::to_string(server.port()) + "/p?q=1"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->url, "http://me:***@127.0.0.1:" + std::to_string(server.port()) + "/p?q=1");
    // The address's credentials go out as basic authentication.
    EXPECT_EQ(header(server.requests().at(0), "authorization"), "Basic bWU6cGE1NQ==");
}

TEST(HttpClientTest, ConsecutiveRequestsAndCallsReuseOneConnection) {
    LoopbackServer server;
    server.handle([](const auto& request, auto& response) {
        response.set_content("page " + request.path, "text/plain");
    });
    {
        const auto client = directClient();
        for (int page = 0; page < 3; ++page) {
            const auto answer =
                client.send(post(server.baseURL() + "/" + std::to_string(page), "{}"));
            ASSERT_TRUE(answer) << answer.error().message();
            EXPECT_EQ(answer->body, "page /" + std::to_string(page));
        }
    }
    // A later call for the same account, through another client on the shared transport.
    const auto other = directClient();
    for (int page = 0; page < 2; ++page)
        ASSERT_TRUE(other.send(post(server.baseURL() + "/again", "{}")));
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(server.connections(), 1u);
}

// Accounts may be served on different connections, but each opens at most
// one, and a later call of the same accounts opens none.
TEST(HttpClientTest, EachAccountKeepsItsConnectionForTheNextCall) {
    // Idle connections must outlive a slow (sanitized, loaded) first call.
    LoopbackServer server(64, 5s);
    server.handle([](const auto&, auto& response) { response.set_content("{}", "text/plain"); });
    const auto client = directClient();
    constexpr int Accounts = 8;
    const auto callEveryAccount = [&] {
        for (int account = 0; account < Accounts; ++account) {
            for (int page = 0; page < 2; ++page) {
                auto request = post(server.baseURL() + "/" + std::to_string(page), "{}");
                request.headers.back().second = "Bearer token-" + std::to_string(account);
                ASSERT_TRUE(client.send(request));
            }
        }
    };
    callEveryAccount();
    const auto firstCall = server.connections();
    EXPECT_LE(firstCall, static_cast<std::size_t>(Accounts));
    callEveryAccount();
    EXPECT_EQ(server.connections(), firstCall);
}

// A call over more accounts at once than the transport once kept connections
// for in all, each account on a thread of its own as the library's workers
// run them: the first call opens one connection per account, and the second
// finds every one of them kept and opens none.
TEST(HttpClientTest, ASecondCallOverManyAccountsOpensNoConnection) {
    constexpr int Accounts = 100;
    // Each kept-alive connection holds a worker of the server; idle ones must
    // outlive a slow (sanitized, loaded) first call.
    LoopbackServer server(Accounts + 16, 5s);
    // Every account's first page of a call waits for all the others', so that
    // all are under way at once, each on a connection of its own; the wait is
    // long only so that nothing hangs.
    std::mutex mutex;
    std::condition_variable arrived;
    int firstPages = 0;
    server.handle([&](const auto& request, auto& response) {
        if (request.path == "/1") {
            std::unique_lock lock(mutex);
            const int allOfThisCall = (firstPages / Accounts + 1) * Accounts;
            ++firstPages;
            arrived.notify_all();
            arrived.wait_for(lock, 60s, [&] { return firstPages >= allOfThisCall; });
        }
        response.set_content("{}", "text/plain");
    });
    const auto client = directClient();
    const auto callEveryAccount = [&] {
        std::atomic<int> listed{0};
        std::vector<std::thread> accounts;
        for (int account = 0; account < Accounts; ++account)
            accounts.emplace_back([&, account] {
                bool pagesListed = true;
                for (int page = 1; page <= 2; ++page) {
                    auto request = post(server.baseURL() + "/" + std::to_string(page), "{}");
                    request.headers.back().second = "Bearer token-" + std::to_string(account);
                    const auto answer = client.send(request);
                    pagesListed = pagesListed && answer && answer->status == 200;
                }
                listed += pagesListed;
            });
        for (auto& account : accounts)
            account.join();
        EXPECT_EQ(listed.load(), Accounts);
    };
    callEveryAccount();
    EXPECT_EQ(server.connections(), static_cast<std::size_t>(Accounts));
    callEveryAccount();
    EXPECT_EQ(server.connections(), static_cast<std::size_t>(Accounts));
}

TEST(HttpClientTest, ServesManyThreadsAtOnce) {
    LoopbackServer server;
    server.handle([](const auto& request, auto& response) {
        std::this_thread::sleep_for(5ms);
        response.set_content(request.path, "text/plain");
    });
    const auto client = directClient();
    std::vector<std::thread> threads;
    std::atomic<int> correct{0};
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                const std::string path = "/" + std::to_string(t) + "/" + std::to_string(i);
                const auto answer = client.send(post(server.baseURL() + path, path));
                if (answer && answer->status == 200 && answer->body == path)
                    ++correct;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(correct.load(), 64);
    EXPECT_EQ(server.requests().size(), 64u);
}

// --- Reused transfer handles ---

// Each case sends one request and then, on the handle the first one gave back,
// a plain GET that must carry nothing of the first.
struct ReuseCase {
    std::string label;
    std::function<void(const std::string& origin, const std::string& elsewhere,
                       const std::string& proxy)>
        first;
};

class ReuseTest : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(ReuseTest, LeavesNothingForTheNextRequest) {
    LoopbackServer proxy;
    proxy.handle([](const auto& request, auto& response) {
        response.set_content("proxied " + request.target, "text/plain");
    });
    LoopbackServer other;
    other.handle([](const auto&, auto& response) { response.set_content("there", "text/plain"); });
    const std::string elsewhere = "http://localhost:" + std::to_string(other.port());
    LoopbackServer server;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    server.handle([released, elsewhere](const auto& request, auto& response) {
        if (request.path == "/slow")
            released.wait_for(10s);
        if (request.path == "/start")
            return response.set_redirect("/target", 302);
        if (request.path == "/start-elsewhere")
            return response.set_redirect(elsewhere + "/landing", 302);
        if (request.path == "/failure") {
            response.status = 500;
            return response.set_content(std::string(HttpClient::MaxFailureBody * 2, 'x'),
                                        "text/plain");
        }
        response.set_content("plain", "text/plain");
    });
    GetParam().first(server.baseURL(), elsewhere, proxy.baseURL());
    release.set_value();
    const std::size_t proxied = proxy.requests().size();

    const auto answer = directClient().send(get(server.baseURL() + "/plain"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "plain");
    EXPECT_EQ(answer->url, server.baseURL() + "/plain");
    EXPECT_EQ(proxy.requests().size(), proxied);
    // The first request's record may land late: a timed-out one is answered
    // only once released.
    std::vector<LoopbackServer::Recorded> requests;
    for (const auto& recorded : server.requests())
        if (recorded.path == "/plain")
            requests.push_back(recorded);
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/plain");
    EXPECT_EQ(sent.body, "");
    for (const auto* name : {"authorization", "content-type", "content-length", "x-custom",
                             "cookie", "referer", "expect"})
        EXPECT_FALSE(header(sent, name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    HttpClientTest, ReuseTest,
    ::testing::Values(
        ReuseCase{"Post",
                  [](const auto& origin, const auto&, const auto&) {
                      ASSERT_TRUE(directClient().send(post(origin + "/graphql", R"({"a":1})")));
                  }},
        ReuseCase{"CustomHeaders",
                  [](const auto& origin, const auto&, const auto&) {
                      ASSERT_TRUE(directClient().send(
                          {.method = "GET",
                           .url = origin + "/x",
                           .headers = {{"X-Custom", "1"}, {"Authorization", "Bearer t"}}}));
                  }},
        ReuseCase{"Proxy",
                  [](const auto&, const auto&, const auto& proxy) {
                      const HttpClient client(10s, ProxySettings{.httpProxy = proxy});
                      const auto answer = client.send(get("http://provider.example/x"));
                      ASSERT_TRUE(answer) << answer.error().message();
                      EXPECT_EQ(answer->body, "proxied http://provider.example/x");
                  }},
        ReuseCase{"TimedOut",
                  [](const auto& origin, const auto&, const auto&) {
                      EXPECT_FALSE(HttpClient(200ms, ProxySettings{}).send(get(origin + "/slow")));
                  }},
        ReuseCase{"Redirect",
                  [](const auto& origin, const auto&, const auto&) {
                      const auto answer = directClient().send(post(origin + "/start", "{}"));
                      ASSERT_TRUE(answer) << answer.error().message();
                      EXPECT_EQ(answer->url, origin + "/target");
                  }},
        ReuseCase{"RedirectToAnotherHost",
                  [](const auto& origin, const auto& elsewhere, const auto&) {
                      const auto answer =
                          directClient().send(post(origin + "/start-elsewhere", "{}"));
                      ASSERT_TRUE(answer) << answer.error().message();
                      EXPECT_EQ(answer->url, elsewhere + "/landing");
                  }},
        ReuseCase{"CutShortFailure",
                  [](const auto& origin, const auto&, const auto&) {
                      const auto answer = directClient().send(get(origin + "/failure"));
                      ASSERT_TRUE(answer) << answer.error().message();
                      EXPECT_EQ(answer->status, 500);
                      EXPECT_EQ(answer->body.size(), HttpClient::MaxFailureBody);
                  }},
        ReuseCase{"Head",
                  [](const auto& origin, const auto&, const auto&) {
                      ASSERT_TRUE(directClient().send({.method = "HEAD", .url = origin + "/h"}));
                  }}),
    [](const auto& info) { return info.param.label; });

TEST(HttpClientTest, CredentialsGoAgainToTheFirstHostAfterARedirectElsewhere) {
    LoopbackServer target;
    target.handle([](const auto&, auto& response) { response.set_content("there", "text/plain"); });
    LoopbackServer origin;
    const std::string elsewhere = "http://localhost:" + std::to_string(target.port()) + "/landing";
    origin.handle([&elsewhere](const auto& request, auto& response) {
        if (request.path == "/away")
            return response.set_redirect(elsewhere, 302);
        response.set_content("home", "text/plain");
    });
    const auto client = directClient();
    ASSERT_TRUE(client.send(post(origin.baseURL() + "/away", "{}")));
    const auto answer = client.send(post(origin.baseURL() + "/home", "{}"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "home");
    const auto requests = origin.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[1], "authorization"), "Bearer secret-token");
    ASSERT_EQ(target.requests().size(), 1u);
    EXPECT_FALSE(header(target.requests()[0], "authorization"));
}

// --- Proxies ---

using Environment = std::map<std::string, std::string>;

ProxySettings settingsFrom(const Environment& environment) {
    return ProxySettings::fromLookup([&environment](const std::string& name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    });
}

TEST(ProxySettingsTest, UpperCaseFirstThenLowerCaseNeverAllProxy) {
    const auto settings = settingsFrom({{"HTTP_PROXY", "http://upper:1"},
                                        {"http_proxy", "http://lower:1"},
                                        {"HTTPS_PROXY", ""},
                                        {"https_proxy", "http://lower-s:1"},
                                        {"no_proxy", "a.example"},
                                        {"ALL_PROXY", "http://all:1"},
                                        {"all_proxy", "http://all:1"}});
    EXPECT_EQ(settings.httpProxy, "http://upper:1");
    EXPECT_EQ(settings.httpsProxy, "http://lower-s:1");
    EXPECT_EQ(settings.noProxy, "a.example");
    EXPECT_EQ(settings.proxyFor("http://x/"), "http://upper:1");
    EXPECT_EQ(settings.proxyFor("HTTPS://x/"), "http://lower-s:1");
    EXPECT_EQ(settings.proxyFor("ftp://x/"), "");
    EXPECT_TRUE(settingsFrom({{"ALL_PROXY", "http://all:1"}}).proxyFor("http://x/").empty());
}

TEST(ProxySettingsTest, LoopbackIsAlwaysDirect) {
    EXPECT_EQ(settingsFrom({}).directHosts(), "localhost,127.0.0.0/8,::1");
    EXPECT_EQ(settingsFrom({{"NO_PROXY", " a.example , .b.example,,"}}).directHosts(),
              "localhost,127.0.0.0/8,::1,a.example,.b.example");
    EXPECT_EQ(settingsFrom({{"NO_PROXY", "a.example, *"}}).directHosts(), "*");
}

// A forward proxy on loopback that answers requests for other hosts itself, so
// nothing leaves the machine.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        proxy.handle([](const auto& request, auto& response) {
            if (request.method == "CONNECT") {
                response.status = 403;
                return;
            }
            response.set_content("proxied " + request.target, "text/plain");
        });
        server.handle(
            [](const auto&, auto& response) { response.set_content("direct", "text/plain"); });
    }

    std::string proxyURL() const { return proxy.baseURL(); }
    // Direct requests for provider.example go to the loopback server.
    std::vector<std::string> toServer() const {
        return {"provider.example:80:127.0.0.1:" + std::to_string(server.port())};
    }

    LoopbackServer proxy;
    LoopbackServer server;
};

TEST_F(ProxyTest, HttpProxyCarriesHttpRequests) {
    const HttpClient client(10s, settingsFrom({{"HTTP_PROXY", proxyURL()}}));
    const auto answer = client.send(post("http://provider.example/graphql", "{}"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "proxied http://provider.example/graphql");
    const auto seen = proxy.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(header(seen[0], "host"), "provider.example");
}

TEST_F(ProxyTest, LowerCaseFormServesWhenUpperCaseIsMissing) {
    const HttpClient client(10s, settingsFrom({{"http_proxy", proxyURL()}}));
    const auto answer = client.send(get("http://provider.example/x"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "proxied http://provider.example/x");
}

TEST_F(ProxyTest, UpperCaseFormWins) {
    LoopbackServer other;
    other.handle([](const auto&, auto& response) { response.set_content("other", "text/plain"); });
    const HttpClient client(
        10s, settingsFrom({{"HTTP_PROXY", proxyURL()}, {"http_proxy", other.baseURL()}}));
    const auto answer = client.send(get("http://provider.example/x"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "proxied http://provider.example/x");
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(ProxyTest, HttpsProxyCarriesHttpsRequests) {
    LoopbackServer plain;
    const HttpClient client(
        10s, settingsFrom({{"HTTP_PROXY", plain.baseURL()}, {"HTTPS_PROXY", proxyURL()}}));
    const auto answer = client.send(get("https://provider.example/graphql"));
    // The test proxy refuses the tunnel.
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code(), 0);
    const auto seen = proxy.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "CONNECT");
    EXPECT_TRUE(plain.requests().empty());
}

class NoProxyTest : public ProxyTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NoProxyTest, ListedHostsAreReachedDirectly) {
    const HttpClient client(
        10s, settingsFrom({{"HTTP_PROXY", proxyURL()}, {"NO_PROXY", GetParam()}}), toServer());
    const auto answer = client.send(get("http://provider.example/x"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "direct");
    EXPECT_TRUE(proxy.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(HttpClientTest, NoProxyTest,
                         ::testing::Values("provider.example", "other.example,provider.example",
                                           "example", ".example", "*"));

TEST_F(ProxyTest, LowerCaseNoProxyCounts) {
    const HttpClient client(
        10s, settingsFrom({{"http_proxy", proxyURL()}, {"no_proxy", "provider.example"}}),
        toServer());
    const auto answer = client.send(get("http://provider.example/x"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "direct");
}

TEST_F(ProxyTest, AllProxyIsNeverUsed) {
    // Also in the process environment, where curl itself would look.
    ::setenv("ALL_PROXY", proxyURL().c_str(), 1);
    ::setenv("all_proxy", proxyURL().c_str(), 1);
    const HttpClient client(10s, settingsFrom({{"ALL_PROXY", proxyURL()}}), toServer());
    const auto answer = client.send(get("http://provider.example/x"));
    ::unsetenv("ALL_PROXY");
    ::unsetenv("all_proxy");
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "direct");
    EXPECT_TRUE(proxy.requests().empty());
}

class LoopbackTest : public ProxyTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LoopbackTest, LoopbackIsNeverProxied) {
    const HttpClient client(
        10s, settingsFrom({{"HTTP_PROXY", proxyURL()}, {"NO_PROXY", "unrelated.example"}}));
    const auto answer =
        client.send(get("http://" + GetParam() + ":" + std::to_string(server.port()) + "/x"));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, "direct");
    EXPECT_TRUE(proxy.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(HttpClientTest, LoopbackTest, ::testing::Values("127.0.0.1", "localhost"));

class OtherLoopbackTest : public ProxyTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(OtherLoopbackTest, IsNeverProxied) {
    const HttpClient client(2s, settingsFrom({{"HTTP_PROXY", proxyURL()}}));
    // Nothing listens there; what counts is that the proxy is not asked.
    (void)client.send(get("http://" + GetParam() + ":" + std::to_string(server.port()) + "/x"));
    EXPECT_TRUE(proxy.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(HttpClientTest, OtherLoopbackTest,
                         ::testing::Values("127.1.2.3", "[::1]"));

} // namespace
