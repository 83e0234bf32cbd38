#include "domain/Base64.hpp"
#include "git/github/Client.hpp"
#include "git/github/Queries.hpp"
#include "git/github/Responses.hpp"

#include <utility>

namespace mirevale::git::github {

domain::Expected<ListingPage<domain::Repository, PageInfo>>
readRepositoriesPage(std::string_view body, const domain::Account& account) {
    repositoriesResponse answer;
    if (auto unreadable = parseGraphQLBody(
            body, [&](const json::Json& data) { return readRepositoriesResponse(data, answer); }))
        return *unreadable;
    return ListingPage<domain::Repository, PageInfo>::fromNodes(
        answer.Nodes, reservedRoom(answer.TotalCount), std::move(answer.PageInfo),
        [&](repositoryNode& node) {
            return domain::Repository{
                .ID = domain::itemID(account.ID, node.ID),
                .AccountID = account.ID,
                .Name = std::move(node.NameWithOwner),
                .URL = std::move(node.URL),
            };
        });
}

domain::Status Client::ListRepositories(const domain::Account& account,
                                        ItemSink<domain::Repository>& sink) const {
    bool firstPage = true;
    return graphql_.doPaginatedRequests(
        account, RepositoriesQuery, sink.deadline(),
        [&](const HttpResponse& response) -> domain::Expected<PageInfo> {
            auto page = readRepositoriesPage(response.body, account);
            if (!page)
                return page.error();
            return std::move(*page).handTo(sink, firstPage);
        });
}

} // namespace mirevale::git::github
