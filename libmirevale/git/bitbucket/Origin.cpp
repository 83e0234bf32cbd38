#include "git/bitbucket/Origin.hpp"

#include <algorithm>
#include <curl/curl.h>
#include <memory>

namespace mirevale::git::bitbucket {

namespace {

struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct PartDeleter {
    void operator()(char* part) const { curl_free(part); }
};

domain::Error parseFailure(CURLUcode code) {
    return domain::Error(std::string("invalid address: ") + curl_url_strerror(code));
}

domain::Expected<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags) {
    char* raw = nullptr;
    const CURLUcode code = curl_url_get(handle, which, &raw, flags);
    const std::unique_ptr<char, PartDeleter> owned(raw);
    if (code != CURLUE_OK)
        return parseFailure(code);
    std::string text(raw);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

} // namespace

domain::Expected<Origin> Origin::of(const std::string& address) {
    const std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle)
        return domain::Error("invalid address: out of memory");
    // No scheme guessing: an address must say where it goes.
    if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, address.c_str(), 0);
        code != CURLUE_OK)
        return parseFailure(code);
    auto scheme = part(handle.get(), CURLUPART_SCHEME, 0);
    if (!scheme)
        return scheme.error();
    if (*scheme != "http" && *scheme != "https")
        return domain::Error("not an http or https address");
    auto host = part(handle.get(), CURLUPART_HOST, 0);
    if (!host)
        return host.error();
    if (host->empty())
        return domain::Error("address without host");
    auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port)
        return port.error();
    return Origin{std::move(*scheme), std::move(*host), std::move(*port)};
}

} // namespace mirevale::git::bitbucket
