#include "domain/Base64.hpp"
#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"

#include <utility>

namespace mirevale::git::github {

domain::Status Client::ListMergeRequests(const domain::Account& account,
                                         ItemSink<domain::MergeRequest>& sink) const {
    bool firstPage = true;
    return graphql_.doPaginatedRequests(
        account, PullRequestsQuery,
        [&](const HttpResponse& response) -> domain::Expected<PageInfo> {
            mergeRequestsResponse page;
            if (auto unreadable = parseGraphQLBody(response.body, [&](const bridge::Json& data) {
                    return readMergeRequestsResponse(data, page);
                }))
                return *unreadable;
            if (std::exchange(firstPage, false))
                sink.reserve(reservedRoom(page.TotalCount));
            std::vector<domain::MergeRequest> items;
            items.reserve(page.Nodes.size());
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
            sink.add(std::move(items));
            return page.PageInfo;
        });
}

} // namespace mirevale::git::github
