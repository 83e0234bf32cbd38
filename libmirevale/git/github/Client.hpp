#pragma once

#include "git/Client.hpp"
#include "git/GraphQLClient.hpp"
#include "git/HttpClient.hpp"
#include "git/ListingPage.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace mirevale::git::github {

// GitHub through its GraphQL API: whom the token belongs to, the repositories
// the user can reach and the user's open pull requests. Holds nothing but the
// HTTP client it shares with every account.
class Client final : public git::Client {
public:
    explicit Client(std::shared_ptr<const HttpClient> client);

    domain::Expected<domain::Account> FetchAccount(domain::Account account) const override;
    domain::Status ListMergeRequests(const domain::Account& account,
                                     ItemSink<domain::MergeRequest>& sink) const override;
    domain::Status ListRepositories(const domain::Account& account,
                                    ItemSink<domain::Repository>& sink) const override;

private:
    GraphQLClient graphql_;
};

// One page of each listing, read from the body of a status-200 answer, with
// its items built for `account`.
domain::Expected<ListingPage<domain::Repository, PageInfo>>
readRepositoriesPage(std::string_view body, const domain::Account& account);
domain::Expected<ListingPage<domain::MergeRequest, PageInfo>>
readPullRequestsPage(std::string_view body, const domain::Account& account);

// "totalCount" is only GitHub's hint of a listing's size. The room reserved
// from it is never negative and never more than this, so a wrong or hostile
// count neither fails a listing nor takes memory for items that never come.
inline constexpr std::size_t MaxReservedItems = 10000;
std::size_t reservedRoom(std::int64_t totalCount);

} // namespace mirevale::git::github
