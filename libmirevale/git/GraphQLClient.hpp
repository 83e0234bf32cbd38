#pragma once

#include "domain/Account.hpp"
#include "git/HttpExchange.hpp"
#include "json/JsonReader.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirevale::git {

// GraphQL variables: written with their keys sorted; an absent value is null.
using Variables = std::map<std::string, std::optional<std::string>>;

// What a paged answer tells the listing about the next page.
struct PageInfo {
    bool hasNextPage = false;
    std::optional<std::string> endCursor;
};

// The request body {"query":...,"variables":...}; absent variables are null.
std::string buildGraphQLPayload(std::string_view query, const std::optional<Variables>& variables);

// Reads a GraphQL answer: the first JSON value of the body, "errors" checked
// for their declared kinds and `readData` given "data" (null when missing). A
// value of the wrong kind anywhere fails with the reader's description; else a
// non-empty "errors" fails with exactly the first error's "message".
domain::Status
parseGraphQLBody(std::string_view body,
                 const std::function<domain::Status(const json::Json& data)>& readData);

// The exchange that the GitHub and GitLab clients share: POST to the account's
// base address joined with "graphql", with a bearer token.
class GraphQLClient {
public:
    // Receives a status-200 answer of one page, reads it, takes its items and
    // tells where the next page starts.
    using HandleFn = std::function<domain::Expected<PageInfo>(const HttpResponse&)>;

    explicit GraphQLClient(std::shared_ptr<const HttpClient> client);

    domain::Expected<std::string> getURL(const domain::Account& account) const;
    domain::Expected<HttpRequest> newRequest(const domain::Account& account, std::string_view query,
                                             const std::optional<Variables>& variables) const;
    domain::Status doRequest(const HttpRequest& request, const HandleFunc& handle) const;
    // Walks a cursor-paged listing: {"afterCursor": null} first, then each
    // page's end cursor, until a page says there is no next one; every
    // request carries the listing's deadline.
    domain::Status doPaginatedRequests(const domain::Account& account, std::string_view query,
                                       const Deadline& deadline, const HandleFn& handlePage) const;

private:
    std::shared_ptr<const HttpClient> client_;
};

} // namespace mirevale::git
