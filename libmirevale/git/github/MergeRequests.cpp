#include "domain/Base64.hpp"
#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"

namespace mirevale::git::github {

domain::Expected<std::vector<domain::MergeRequest>>
Client::FetchMergeRequests(domain::Account account) const {
    std::vector<domain::MergeRequest> items;
    // Each page is read on the exchange's worker while this call waits, so the
    // list is only ever touched by one thread at a time.
    const domain::Status failure = graphql_.doPaginatedRequests(
        account, PullRequestsQuery,
        [&](const HttpResponse& response) -> domain::Expected<PageInfo> {
            mergeRequestsResponse page;
            if (auto unreadable = parseGraphQLBody(response.body, [&](const bridge::Json& data) {
                    return readMergeRequestsResponse(data, page);
                }))
                return *unreadable;
            if (items.capacity() == 0)
                items.reserve(reservedRoom(page.TotalCount));
            for (auto& node : page.Nodes)
                items.push_back(domain::MergeRequest{
                    .ID = domain::itemID(account.ID, node.ID),
                    .AccountID = account.ID,
                    .Name = std::move(node.Title),
                    .URL = std::move(node.URL),
                    // The head repository: the one the changes come from.
                    .RepositoryName = std::move(node.HeadRepository.NameWithOwner),
                    .IsOwner = node.ViewerDidAuthor,
                });
            return page.PageInfo;
        });
    if (failure)
        return *failure;
    return items;
}

} // namespace mirevale::git::github
