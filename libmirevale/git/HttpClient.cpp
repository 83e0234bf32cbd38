#include "git/HttpClient.hpp"

#include "domain/NoDestructor.hpp"
#include "domain/Quote.hpp"
#include "git/BaseURL.hpp"
#include "git/Transport.hpp"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <exception>
#include <functional>
#include <utility>

#ifndef MIREVALE_VERSION
#define MIREVALE_VERSION "0"
#endif

namespace mirevale::git {
namespace {

// The first request and 9 redirects; a tenth redirect fails the exchange.
constexpr long MaxRedirects = 9;

constexpr long ReceiveBufferSize = 64 * 1024;

// Spare room in a body that is given back rather than kept with the answer.
constexpr std::size_t ShrinkAbove = 64 * 1024;

const std::string& userAgent() {
    static domain::NoDestructor<std::string> agent(
        std::string("Mirevale/" MIREVALE_VERSION " libcurl/") +
        curl_version_info(CURLVERSION_NOW)->version);
    return *agent;
}

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isTokenChar(static_cast<unsigned char>(c));
    });
}

// A control character would end the header line early or smuggle in another.
bool isFieldValue(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// "Get", "Post": how the method is named in a failure's text.
std::string operationName(std::string_view method) {
    std::string name(method);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

domain::Error failure(const HttpRequest& request, std::string_view description) {
    return domain::Error(operationName(request.method) + " " +
                         domain::quote(withoutPassword(request.url)) + ": " +
                         std::string(description));
}

struct Received {
    CURL* easy = nullptr;
    std::string body;
    long status = 0;
    // Set by the blank line that ends each response's head: the next body
    // bytes start that response, whose status and size are read once then.
    bool atStart = true;
    bool tooLarge = false;
    bool cutShort = false;
};

std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& received = *static_cast<Received*>(context);
    const std::size_t length = size * count;
    if (length == 0 || data[0] == '\r' || data[0] == '\n')
        received.atStart = true;
    return length;
}

// Called with the first body bytes of a response; curl writes no body of a
// redirect it follows, so this is the final answer's.
void startBody(Received& received) {
    received.atStart = false;
    received.body.clear();
    curl_easy_getinfo(received.easy, CURLINFO_RESPONSE_CODE, &received.status);
    curl_off_t announced = -1;
    curl_easy_getinfo(received.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // Sized once from the announced length, which may lie: never beyond what
    // the status lets us keep.
    const std::size_t cap =
        received.status == 200 ? HttpClient::MaxBody : HttpClient::MaxFailureBody;
    if (announced > 0)
        received.body.reserve(static_cast<std::size_t>(
            std::min<curl_off_t>(announced, static_cast<curl_off_t>(cap))));
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& received = *static_cast<Received*>(context);
    const std::size_t length = size * count;
    if (received.atStart)
        startBody(received);
    if (received.status == 200) {
        if (length > HttpClient::MaxBody - received.body.size()) {
            received.tooLarge = true;
            return 0;
        }
        received.body.append(data, length);
        return length;
    }
    // Only the start of a failure's body is quoted, so stop reading there.
    const std::size_t room = HttpClient::MaxFailureBody - received.body.size();
    received.body.append(data, std::min(room, length));
    if (length > room) {
        received.cutShort = true;
        return 0;
    }
    return length;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The requests of one account go to one transfer loop, where its connection
// waits for them: the origin and the credential tell accounts apart.
std::size_t affinityOf(const HttpRequest& request) {
    const std::string_view url(request.url);
    const auto scheme = url.find("://");
    const auto path = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    std::size_t affinity = std::hash<std::string_view>{}(url.substr(0, path));
    for (const auto& [name, value] : request.headers)
        if (sameIgnoringCase(name, "Authorization"))
            affinity ^= std::hash<std::string_view>{}(value) + 0x9e3779b97f4a7c15U +
                        (affinity << 6) + (affinity >> 2);
    return affinity;
}

// How long the transfer may take: the client's time-out, or what its
// listing has left when that is shorter. Zero: the deadline has passed.
struct TimeLimit {
    std::chrono::milliseconds value;
    bool byDeadline = false;
};

TimeLimit timeLimitOf(std::chrono::milliseconds timeout, const Deadline& deadline) {
    const auto own = std::max(timeout, std::chrono::milliseconds::zero()); // zero: none
    if (deadline.stopped())
        return {std::chrono::milliseconds::zero(), true};
    if (!deadline.at())
        return {own};
    // Rounded up: curl reads a time-out of zero as none.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.left());
    if (own.count() > 0 && own <= left)
        return {own};
    return {left, true};
}

// Ends a transfer under way once its call is stopped; curl asks at least
// once a second, and as data arrives.
int abortWhenStopped(void* deadline, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const Deadline*>(deadline)->polledStopped() ? 1 : 0;
}

domain::Expected<HttpResponse> perform(const HttpRequest& request,
                                       std::chrono::milliseconds timeout,
                                       const ProxySettings& proxies,
                                       const std::vector<std::string>& connectTo) {
    if (!isToken(request.method))
        return domain::Error("http: invalid method");
    if (hasControl(request.url))
        return failure(request, "http: the address holds control characters");
    HeaderList headers;
    const auto addHeader = [&headers](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (!extended)
            return false;
        (void)headers.release();
        headers.reset(extended);
        return true;
    };
    // curl would add "Expect: 100-continue" before a large body and wait for it.
    if (!addHeader("Expect:"))
        return failure(request, "http: out of memory");
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name))
            return failure(request, "http: invalid header field name");
        // Never echo the value: it is often a token.
        if (!isFieldValue(value))
            return failure(request, "http: invalid header field value for " + domain::quote(name));
        // curl reads "Name:" as "remove the header"; "Name;" sends it empty.
        if (!addHeader(value.empty() ? name + ";" : name + ": " + value))
            return failure(request, "http: out of memory");
    }
    HeaderList connectList;
    for (const auto& entry : connectTo) {
        curl_slist* extended = curl_slist_append(connectList.get(), entry.c_str());
        if (!extended)
            return failure(request, "http: out of memory");
        (void)connectList.release();
        connectList.reset(extended);
    }

    Transport& transport = Transport::shared();
    // Room among the transfers under way before a handle, so that requests
    // waiting for room hold none. Past the deadline nothing is sent: either
    // no room comes, or the time left is zero.
    const auto room = transport.admit(request.deadline);
    if (!room)
        return request.deadline.error();
    const TimeLimit limit = timeLimitOf(timeout, request.deadline);
    if (limit.byDeadline && limit.value.count() == 0)
        return request.deadline.error();
    const Transport::Lease easy = transport.lease();
    if (!easy)
        return failure(request, "http: out of memory");
    CURL* handle = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};
    Received received{.easy = handle};
    const std::string proxy(proxies.proxyFor(request.url));
    const std::string directHosts = proxies.directHosts();

    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // A typed or redirected address must not open file:// or any other scheme.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, MaxRedirects);
    // curl's default: a POST answered by 301, 302 or 303 goes on as a GET
    // without body; 307 and 308 repeat it.
    curl_easy_setopt(handle, CURLOPT_POSTREDIR, 0L);
    // The credentials go to the first host only.
    curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    // A page of a listing in one read rather than several; the handle keeps
    // the buffer when it is reused.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent().c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.value.count()));
    // Always set, even when empty: otherwise curl reads the environment itself,
    // "ALL_PROXY" included.
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, directHosts.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (connectList)
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectList.get());
    if (request.deadline.isSet() && limit.value.count() > 0) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, abortWhenStopped);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &request.deadline);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        // A transfer waiting for its answer is looked at only when a timer of
        // its own expires; below this speed curl checks it every second. The
        // time is the whole limit, so the check itself never ends a transfer
        // the time-out would not.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit.value).count();
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::max<long long>(seconds, 1)));
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);

    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        // A plain POST, not a custom method, so that curl's redirect rules apply.
        if (request.method != "POST")
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    }

    const TransferResult result = transport.perform(handle, affinityOf(request));
    if (!result.failure.empty())
        return failure(request, result.failure);
    CURLcode code = result.code;
    if (received.tooLarge)
        return failure(request, "http: answer body larger than 32 MiB");
    if (code == CURLE_WRITE_ERROR && received.cutShort)
        code = CURLE_OK;
    if ((code == CURLE_OPERATION_TIMEDOUT && limit.byDeadline) ||
        (code == CURLE_ABORTED_BY_CALLBACK && request.deadline.stopped()))
        return request.deadline.error();
    if (code != CURLE_OK)
        return failure(request, errorText[0] ? errorText : curl_easy_strerror(code));

    HttpResponse response;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    long redirects = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    // curl writes addresses in its own normal form; keep the caller's text
    // when nothing redirected.
    response.url = withoutPassword(redirects > 0 && effective ? effective : request.url);
    // An announced length larger than the body left room that is not needed;
    // the room that growing leaves is at most the body's size.
    if (received.body.capacity() - received.body.size() > received.body.size() + ShrinkAbove)
        received.body.shrink_to_fit();
    response.body = std::move(received.body);
    return response;
}

} // namespace

HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : HttpClient(timeout, ProxySettings::environment()) {}

HttpClient::HttpClient(std::chrono::milliseconds timeout, ProxySettings proxies,
                       std::vector<std::string> connectTo)
    : timeout_(timeout)
    , proxies_(std::move(proxies))
    , connectTo_(std::move(connectTo)) {
    // Sets up the shared transport now, at start-up, before calls arrive.
    try {
        (void)Transport::shared();
    } catch (const std::exception&) {
        // Tried again by the first request, which reports the failure.
    }
}

domain::Expected<HttpResponse> HttpClient::send(const HttpRequest& request) const {
    try {
        return perform(request, timeout_, proxies_, connectTo_);
    } catch (const std::exception& problem) {
        return failure(request, problem.what());
    }
}

} // namespace mirevale::git
