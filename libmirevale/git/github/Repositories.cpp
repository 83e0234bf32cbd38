#include "domain/Base64.hpp"
#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"

namespace mirevale::git::github {

domain::Expected<std::vector<domain::Repository>>
Client::FetchRepositories(domain::Account account) const {
    std::vector<domain::Repository> items;
    // Each page is read on the exchange's worker while this call waits, so the
    // list is only ever touched by one thread at a time.
    const domain::Status failure = graphql_.doPaginatedRequests(
        account, RepositoriesQuery,
        [&](const HttpResponse& response) -> domain::Expected<PageInfo> {
            repositoriesResponse page;
            if (auto unreadable = parseGraphQLBody(response.body, [&](const bridge::Json& data) {
                    return readRepositoriesResponse(data, page);
                }))
                return *unreadable;
            if (items.capacity() == 0)
                items.reserve(reservedRoom(page.TotalCount));
            for (auto& node : page.Nodes)
                items.push_back(domain::Repository{
                    .ID = domain::itemID(account.ID, node.ID),
                    .AccountID = account.ID,
                    .Name = std::move(node.NameWithOwner),
                    .URL = std::move(node.URL),
                });
            return page.PageInfo;
        });
    if (failure)
        return *failure;
    return items;
}

} // namespace mirevale::git::github
