#include "domain/Base64.hpp"
#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"

#include <utility>

namespace mirevale::git::github {

domain::Expected<ListingPage<domain::MergeRequest, PageInfo>>
readPullRequestsPage(std::string_view body, const domain::Account& account) {
    mergeRequestsResponse answer;
    if (auto unreadable = parseGraphQLBody(
            body, [&](const json::Json& data) { return readMergeRequestsResponse(data, answer); }))
        return *unreadable;
    return ListingPage<domain::MergeRequest, PageInfo>::fromNodes(
        answer.Nodes, reservedRoom(answer.TotalCount), std::move(answer.PageInfo),
        [&](pullRequestNode& node) {
            return domain::MergeRequest{
                .ID = domain::itemID(account.ID, node.ID),
                .AccountID = account.ID,
                .Name = std::move(node.Title),
                .URL = std::move(node.URL),
                // The head repository: the one the changes come from.
                .RepositoryName = std::move(node.HeadRepository.NameWithOwner),
                .IsOwner = node.ViewerDidAuthor,
            };
        });
}

domain::Status Client::ListMergeRequests(const domain::Account& account,
                                         ItemSink<domain::MergeRequest>& sink) const {
    bool firstPage = true;
    return graphql_.doPaginatedRequests(
        account, PullRequestsQuery, sink.deadline(),
        [&](const HttpResponse& response) -> domain::Expected<PageInfo> {
            auto page = readPullRequestsPage(response.body, account);
            if (!page)
                return page.error();
            return std::move(*page).handTo(sink, firstPage);
        });
}

} // namespace mirevale::git::github
