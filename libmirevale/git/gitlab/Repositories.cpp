#include "domain/Base64.hpp"
#include "git/gitlab/Client.hpp"
#include "git/gitlab/Queries.hpp"

namespace mirevale::git::gitlab {

domain::Expected<std::vector<domain::Repository>>
Client::FetchRepositories(domain::Account account) const {
    std::vector<domain::Repository> repositories;
    const domain::Status failure = graphql_.doPaginatedRequests(
        account, ProjectsQuery, [&](const HttpResponse& answer) -> domain::Expected<PageInfo> {
            RepositoriesResponse page;
            if (auto readFailure = parseAnswer(answer, page))
                return *readFailure;
            // Checked on every page: the token may stop working mid-listing.
            if (!page.currentUser)
                return domain::ErrUnauthorized();
            if (repositories.capacity() == 0)
                repositories.reserve(page.projects.nodes.size());
            for (const auto& node : page.projects.nodes)
                repositories.push_back({
                    .ID = domain::itemID(account.ID, node.id),
                    .AccountID = account.ID,
                    .Name = node.nameWithNamespace,
                    .URL = node.webUrl,
                });
            return page.projects.pageInfo;
        });
    if (failure)
        return *failure;
    return repositories;
}

} // namespace mirevale::git::gitlab
