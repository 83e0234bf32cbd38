#pragma once

#include "git/Client.hpp"
#include "git/GraphQLClient.hpp"
#include "git/ListingPage.hpp"
#include "git/gitlab/Responses.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace mirevale::git::gitlab {

// GitLab through its GraphQL API: the current user, the projects the user is a
// member of, and the open merge requests the user authored, is assigned to or
// is asked to review.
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

// Decodes the body of a status-200 answer: GraphQL errors first, then "data"
// into `out`.
template <class Answer> domain::Status parseBody(std::string_view body, Answer& out) {
    return parseGraphQLBody(body, [&](const json::Json& data) { return readData(data, out); });
}

// One page of each listing, read from the body of a status-200 answer, with its items built
// for `account`. One answer holds all merge requests: there is no next page.
domain::Expected<ListingPage<domain::Repository, PageInfo>>
readProjectsPage(std::string_view body, const domain::Account& account);
domain::Expected<ListingPage<domain::MergeRequest, PageInfo>>
readMergeRequestsPage(std::string_view body, const domain::Account& account);

// The authored merge requests, then the assigned and the review-requested ones
// that the user did not author. Only the authored list removes duplicates, so
// a merge request both assigned to the user and awaiting their review is
// listed twice. The nodes' texts move into the items.
std::vector<domain::MergeRequest>
mapMergeRequests(const domain::Account& account, MergeRequestsResponse::CurrentUser&& currentUser);

// Takes the node's texts but its id, which stays for the caller.
domain::MergeRequest mapMergeRequest(const domain::Account& account, MergeRequestPayload&& node,
                                     std::string_view currentUserID);

} // namespace mirevale::git::gitlab
