#include "domain/Base64.hpp"
#include "git/gitlab/Client.hpp"
#include "git/gitlab/Queries.hpp"

#include <utility>

namespace mirevale::git::gitlab {

domain::Status Client::ListRepositories(const domain::Account& account,
                                        ItemSink<domain::Repository>& sink) const {
    bool firstPage = true;
    return graphql_.doPaginatedRequests(
        account, ProjectsQuery, [&](const HttpResponse& answer) -> domain::Expected<PageInfo> {
            RepositoriesResponse page;
            if (auto readFailure = parseAnswer(answer, page))
                return *readFailure;
            // Checked on every page: the token may stop working mid-listing.
            if (!page.currentUser)
                return domain::ErrUnauthorized();
            if (std::exchange(firstPage, false))
                sink.reserve(page.projects.nodes.size());
            std::vector<domain::Repository> repositories;
            repositories.reserve(page.projects.nodes.size());
            for (auto& node : page.projects.nodes)
                repositories.push_back({
                    .ID = domain::itemID(account.ID, node.id),
                    .AccountID = account.ID,
                    .Name = std::move(node.nameWithNamespace),
                    .URL = std::move(node.webUrl),
                });
            sink.add(std::move(repositories));
            return page.projects.pageInfo;
        });
}

} // namespace mirevale::git::gitlab
