#include "domain/Base64.hpp"
#include "git/gitlab/Client.hpp"
#include "git/gitlab/Queries.hpp"

#include <utility>

namespace mirevale::git::gitlab {

domain::Expected<ListingPage<domain::Repository, PageInfo>>
readProjectsPage(std::string_view body, const domain::Account& account) {
    RepositoriesResponse answer;
    if (auto readFailure = parseBody(body, answer))
        return *readFailure;
    // Checked on every page: the token may stop working mid-listing.
    if (!answer.currentUser)
        return domain::ErrUnauthorized();
    auto& nodes = answer.projects.nodes;
    return ListingPage<domain::Repository, PageInfo>::fromNodes(
        nodes, nodes.size(), std::move(answer.projects.pageInfo), [&](auto& node) {
            return domain::Repository{
                .ID = domain::itemID(account.ID, node.id),
                .AccountID = account.ID,
                .Name = std::move(node.nameWithNamespace),
                .URL = std::move(node.webUrl),
            };
        });
}

domain::Status Client::ListRepositories(const domain::Account& account,
                                        ItemSink<domain::Repository>& sink) const {
    bool firstPage = true;
    return graphql_.doPaginatedRequests(
        account, ProjectsQuery, sink.deadline(),
        [&](const HttpResponse& response) -> domain::Expected<PageInfo> {
            auto page = readProjectsPage(response.body, account);
            if (!page)
                return page.error();
            return std::move(*page).handTo(sink, firstPage);
        });
}

} // namespace mirevale::git::gitlab
