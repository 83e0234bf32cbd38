#pragma once

#include "git/Client.hpp"
#include "git/HttpExchange.hpp"
#include "git/ListingPage.hpp"
#include "git/Slots.hpp"
#include "git/bitbucket/ListingRun.hpp"
#include "git/bitbucket/Responses.hpp"
#include "git/bitbucket/SharedSink.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevale::git::bitbucket {

using Parameters = std::map<std::string, std::string>;

// Bitbucket Cloud's REST API 2.0: basic authorization with the account's
// sign-in name (the Atlassian account's e-mail address that goes with an API
// token) or, for an account without one, its user name; listings paged along
// the answers' "next" addresses. Bitbucket Cloud lists repositories and pull
// requests per workspace only, so each listing first asks for the user's
// workspaces and then lists a few of them at a time; the pull requests are
// asked for under the user's UUID.
class Client final : public git::Client {
public:
    // Far more pages than any member list needs, for the whole account, its
    // workspace listing included; a server that keeps sending "next" must not
    // keep a listing running for ever.
    static constexpr std::size_t DefaultPageLimit = 1000;
    // Workspaces of one account listed at once: enough that a user in fifty
    // waits a few rounds, few enough to stay a polite client.
    static constexpr std::size_t WorkspacesAtOnce = 6;
    // Helper threads of all accounts' workspace listings together, beyond
    // each account's own thread: many accounts in many workspaces add this
    // many threads, not five each.
    static constexpr std::size_t WorkspaceHelpers = 64;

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
    // `escapedSegments` (if any) as they are, which no cleaning touches, and
    // the base query with `parameters` set, sorted and form-encoded.
    static domain::Expected<std::string>
    buildURL(const domain::Account& account, std::string_view path, const Parameters& parameters,
             std::optional<std::string_view> escapedSegments = std::nullopt);
    static domain::Expected<std::string> buildWorkspacesURL(const domain::Account& account);
    static domain::Expected<std::string> buildRepositoriesURL(const domain::Account& account,
                                                              std::string_view workspace);
    static domain::Expected<std::string> buildMergeRequestsURL(const domain::Account& account,
                                                               std::string_view workspace,
                                                               std::string_view selectedUser);

    // A GET of `address` whose only header is the basic authorization.
    static domain::Expected<HttpRequest> newRequest(const domain::Account& account,
                                                    std::string address);
    // "Basic " and the Base64 of "name:secret", both as they are; a control
    // character in either is refused (without repeating it).
    static domain::Expected<std::string> getAuthorizationHeader(std::string_view name,
                                                                std::string_view secret);

    // Walks a listing from `firstAddress` along the pages' "next" addresses,
    // which are followed only to the first page's origin, never twice, and
    // only while the account's listing has pages left and has not failed;
    // every request carries the listing's deadline.
    domain::Status doPaginatedRequests(const std::string& firstAddress,
                                       const domain::Account& account, const HandlePage& handlePage,
                                       ListingRun& run, const WatchAnswer& watch = {}) const;

    // One exchange, judged by the status rule; the credentials, and the
    // e-mail address the server may echo, never reach the failure's text,
    // while the user name stays, as every error text shows it.
    domain::Status doRequest(const domain::Account& account, const HttpRequest& request,
                             const HandleFunc& handle, const WatchAnswer& watch = {}) const;

private:
    // Gives where a workspace's listing starts.
    using WorkspaceAddress = std::function<domain::Expected<std::string>(const std::string&)>;

    // The slugs of the user's workspaces, each once, in the listing's order.
    domain::Expected<std::vector<std::string>> listWorkspaces(const domain::Account& account,
                                                              ListingRun& run) const;
    // Lists each workspace from `firstAddress`, its pages read by a handler
    // from `newPageHandler` (one per workspace).
    domain::Status listEachWorkspace(const domain::Account& account, ListingRun& run,
                                     const WorkspaceAddress& firstAddress,
                                     const std::function<HandlePage()>& newPageHandler) const;
    // A handler for each workspace's pages: read by `read`, handed to the
    // account's one sink, the size hint of its first page only.
    template <class Item>
    static std::function<HandlePage()>
    pagesInto(SharedSink<Item>& shared, const domain::Account& account,
              domain::Expected<ListingPage<Item, std::string>> (*read)(std::string_view,
                                                                       const domain::Account&)) {
        return [&shared, &account, read]() -> HandlePage {
            return [&shared, &account, read, firstPage = true](
                       const HttpResponse& response) mutable -> domain::Expected<std::string> {
                auto page = read(response.body, account);
                if (!page)
                    return page.error();
                return std::move(*page).handTo(shared, firstPage);
            };
        };
    }
    // The signed-in user, with only the `fields` asked for.
    domain::Expected<AccountResponse> fetchUser(const domain::Account& account,
                                                std::string_view fields,
                                                const Deadline& deadline = {}) const;
    // What the pull-request listings name the user by: the UUID the account
    // check reported, or, for an account checked before it was kept, the one
    // Bitbucket reports now.
    domain::Expected<std::string> selectedUser(const domain::Account& account,
                                               const Deadline& deadline) const;

    std::shared_ptr<const HttpClient> client_;
    std::size_t pageLimit_;
    mutable Slots workspaceHelpers_{WorkspaceHelpers};
};

// Whether `text` is a UUID as Bitbucket writes a user's: in braces, 8-4-4-4-12
// hexadecimal digits.
bool isBracedUUID(std::string_view text);
// What an account answer whose uuid is anything else fails with.
domain::Error notAUUID(std::string_view uuid);

// One page of each listing, read from the body of a status-200 answer, with
// its items built for `account`; the next page's address is empty on the last.
domain::Expected<ListingPage<domain::Repository, std::string>>
readRepositoriesPage(std::string_view body, const domain::Account& account);
domain::Expected<ListingPage<domain::MergeRequest, std::string>>
readPullRequestsPage(std::string_view body, const domain::Account& account);

} // namespace mirevale::git::bitbucket
