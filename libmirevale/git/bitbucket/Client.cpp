#include "git/bitbucket/Client.hpp"

#include "domain/Base64.hpp"
#include "git/BaseURL.hpp"
#include "git/bitbucket/Origin.hpp"
#include "git/bitbucket/Query.hpp"

#include <set>
#include <utility>

namespace mirevale::git::bitbucket {

namespace {

// C0 controls, DEL, and C1 controls as UTF-8 writes them.
bool hasControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

// The name the account's credentials sign in with.
const std::string& signInNameOf(const domain::Account& account) {
    return account.SignInName.empty() ? account.Username : account.SignInName;
}

} // namespace

Client::Client(std::shared_ptr<const HttpClient> client, std::size_t pageLimit)
    : client_(std::move(client))
    , pageLimit_(pageLimit) {}

domain::Expected<std::string> Client::buildURL(const domain::Account& account,
                                               std::string_view path, const Parameters& parameters,
                                               std::optional<std::string_view> escapedSegment) {
    auto base = BaseURL::parse(account.URL);
    if (!base)
        return base.error();
    auto query = Query::parse(base->hasQuery ? std::string_view(base->rawQuery) : "");
    if (!query)
        return query.error();
    for (const auto& [name, value] : parameters)
        query->set(name, value);

    BaseURL address = base->joined(path);
    const bool hasFragment = address.hasFragment;
    const std::string fragment = address.fragment;
    address.hasQuery = false;
    address.rawQuery.clear();
    address.hasFragment = false;
    address.fragment.clear();

    std::string text = address.toString();
    if (escapedSegment) {
        text += '/';
        text += *escapedSegment;
    }
    if (const std::string encoded = query->encode(); !encoded.empty()) {
        text += '?';
        text += encoded;
    }
    if (hasFragment && !fragment.empty()) {
        text += '#';
        text += fragment;
    }
    return text;
}

domain::Expected<HttpRequest> Client::newRequest(const domain::Account& account,
                                                 std::string address) {
    // The transport's own parser decides; an address it would read differently
    // or not at all never gets the credentials.
    if (auto origin = Origin::of(address); !origin)
        return origin.error();
    auto authorization = getAuthorizationHeader(signInNameOf(account), account.Token);
    if (!authorization)
        return authorization.error();
    return HttpRequest{.method = "GET",
                       .url = std::move(address),
                       .headers = {{"Authorization", std::move(*authorization)}}};
}

domain::Expected<std::string> Client::getAuthorizationHeader(std::string_view name,
                                                             std::string_view secret) {
    if (hasControlCharacter(name))
        return domain::Error("sign-in name contains a control character");
    if (hasControlCharacter(secret))
        return domain::Error("token contains a control character");
    std::string credentials;
    credentials.reserve(name.size() + 1 + secret.size());
    credentials.append(name).append(":").append(secret);
    return "Basic " + domain::base64Encode(credentials);
}

domain::Status Client::doRequest(const domain::Account& account, const HttpRequest& request,
                                 const HandleFunc& handle, const WatchAnswer& watch) const {
    auto failure = git::doRequest(*client_, request, handle, watch);
    // The e-mail address it signs in with, which the server may echo too, in
    // whatever letter case it keeps addresses.
    if (failure && !account.SignInName.empty())
        failure = domain::redact(*failure, account.SignInName, domain::LetterCase::any);
    return failure;
}

domain::Status Client::doPaginatedRequests(const std::string& firstAddress,
                                           const domain::Account& account,
                                           const HandlePage& handlePage, ListingRun& run,
                                           const WatchAnswer& watch) const {
    auto origin = Origin::of(firstAddress);
    if (!origin)
        return origin.error();

    std::set<std::string> fetched;
    std::string current = firstAddress;
    while (!current.empty()) {
        auto turn = run.takePage();
        if (!turn)
            return turn.error();
        if (!fetched.empty()) {
            // The credentials go with every page: never to another origin, and
            // never round a loop.
            auto next = Origin::of(current);
            if (!next)
                return domain::withContext("next page", next.error());
            if (*next != *origin)
                return domain::Error("next page: address outside the first page's scheme, host "
                                     "and port");
        }
        if (!fetched.insert(current).second)
            return domain::Error("next page: address of a page already fetched");

        auto request = newRequest(account, current);
        if (!request)
            return request.error();
        request->deadline = run.deadline();
        std::string next;
        auto failure = doRequest(
            account, *request,
            [&](domain::Expected<HttpResponse> answer) {
                if (!answer)
                    return domain::Status(answer.error());
                auto page = turn->read(answer->body.size(), [&] { return handlePage(*answer); });
                if (!page)
                    return domain::Status(page.error());
                next = std::move(*page);
                return domain::Status();
            },
            watch);
        if (failure)
            return failure;
        current = std::move(next);
    }
    return {};
}

} // namespace mirevale::git::bitbucket
