#pragma once

#include "git/Client.hpp"
#include "git/HttpExchange.hpp"
#include "git/ListingPage.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirevale::git::bitbucket {

using Parameters = std::map<std::string, std::string>;

// Bitbucket Cloud's REST API 2.0: basic authorization with the account's
// sign-in name (the Atlassian account's e-mail address that goes with an API
// token) or, for an account without one, its user name; listings paged along
// the answers' "next" addresses. The pull-request path always takes the user
// name, as Bitbucket reported it.
class Client final : public git::Client {
public:
    // Far more pages than any member list needs; a server that keeps sending
    // "next" must not keep a listing running for ever.
    static constexpr std::size_t DefaultPageLimit = 1000;

    // Receives a status-200 page, takes its items and gives the page's "next"
    // address (empty on the last page).
    using HandlePage = std::function<domain::Expected<std::string>(const HttpResponse&)>;

    explicit Client(std::shared_ptr<const HttpClient> client,
                    std::size_t pageLimit = DefaultPageLimit);

    domain::Expected<domain::Account> FetchAccount(domain::Account account) const override;
    domain::Status ListMergeRequests(const domain::Account& account,
                                     ItemSink<domain::MergeRequest>& sink) const override;
    domain::Status ListRepositories(const domain::Account& account,
                                    ItemSink<domain::Repository>& sink) const override;

    // The account's base address with `path` joined and cleaned, then
    // `escapedSegment` (if any) as one more segment that no cleaning touches,
    // and the base query with `parameters` set, sorted and form-encoded.
    static domain::Expected<std::string>
    buildURL(const domain::Account& account, std::string_view path, const Parameters& parameters,
             std::optional<std::string_view> escapedSegment = std::nullopt);
    static domain::Expected<std::string> buildMergeRequestsURL(const domain::Account& account);

    // A GET of `address` whose only header is the basic authorization.
    static domain::Expected<HttpRequest> newRequest(const domain::Account& account,
                                                    std::string address);
    // "Basic " and the Base64 of "name:secret", both as they are; a control
    // character in either is refused (without repeating it).
    static domain::Expected<std::string> getAuthorizationHeader(std::string_view name,
                                                                std::string_view secret);

    // Walks a listing from `firstAddress` along the pages' "next" addresses,
    // which are followed only to the first page's origin, never twice and never
    // past the page limit; every request carries the listing's deadline.
    domain::Status doPaginatedRequests(const std::string& firstAddress,
                                       const domain::Account& account, const Deadline& deadline,
                                       const HandlePage& handlePage) const;

    // One exchange; an e-mail address the server echoes in a failure is hidden
    // like the token, while the user name stays, as every error text shows it.
    domain::Status doRequest(const domain::Account& account, const HttpRequest& request,
                             const HandleFunc& handle) const;

private:
    std::shared_ptr<const HttpClient> client_;
    std::size_t pageLimit_;
};

// One page of each listing, read from the body of a status-200 answer, with
// its items built for `account`; the next page's address is empty on the last.
domain::Expected<ListingPage<domain::Repository, std::string>>
readRepositoriesPage(std::string_view body, const domain::Account& account);
domain::Expected<ListingPage<domain::MergeRequest, std::string>>
readPullRequestsPage(std::string_view body, const domain::Account& account);

} // namespace mirevale::git::bitbucket
