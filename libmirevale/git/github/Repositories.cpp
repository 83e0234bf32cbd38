#include "domain/Base64.hpp"
#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"

#include <utility>

namespace mirevale::git::github {

domain::Status Client::ListRepositories(const domain::Account& account,
                                        ItemSink<domain::Repository>& sink) const {
    bool firstPage = true;
    return graphql_.doPaginatedRequests(
        account, RepositoriesQuery,
        [&](const HttpResponse& response) -> domain::Expected<PageInfo> {
            repositoriesResponse page;
            if (auto unreadable = parseGraphQLBody(response.body, [&](const bridge::Json& data) {
                    return readRepositoriesResponse(data, page);
                }))
                return *unreadable;
            if (std::exchange(firstPage, false))
                sink.reserve(reservedRoom(page.TotalCount));
            std::vector<domain::Repository> items;
            items.reserve(page.Nodes.size());
            for (auto& node : page.Nodes)
                items.push_back(domain::Repository{
                    .ID = domain::itemID(account.ID, node.ID),
                    .AccountID = account.ID,
                    .Name = std::move(node.NameWithOwner),
                    .URL = std::move(node.URL),
                });
            sink.add(std::move(items));
            return page.PageInfo;
        });
}

} // namespace mirevale::git::github
