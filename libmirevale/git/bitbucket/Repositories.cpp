#include "domain/Base64.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Query.hpp"
#include "git/bitbucket/Responses.hpp"
#include "git/bitbucket/SharedSink.hpp"

#include <utility>

namespace mirevale::git::bitbucket {

domain::Expected<std::string> Client::buildRepositoriesURL(const domain::Account& account,
                                                           std::string_view workspace) {
    // The slug is one escaped segment: it cannot reach another endpoint.
    if (workspace.empty())
        return domain::Error("missing workspace");
    return buildURL(account, "repositories",
                    {{"role", "member"},
                     {"fields", "values.uuid,values.full_name,values.links.html,next"},
                     {"pagelen", "100"}},
                    escapePathSegment(workspace));
}

domain::Expected<ListingPage<domain::Repository, std::string>>
readRepositoriesPage(std::string_view body, const domain::Account& account) {
    auto answer = readRepositoriesResponse(body);
    if (!answer)
        return answer.error();
    auto& values = answer->Values;
    return ListingPage<domain::Repository, std::string>::fromNodes(
        values, values.size(), std::move(answer->Next), [&](auto& value) {
            return domain::Repository{
                .ID = domain::itemID(account.ID, value.UUID),
                .AccountID = account.ID,
                .Name = std::move(value.FullName),
                .URL = std::move(value.HTMLHref),
            };
        });
}

domain::Status Client::ListRepositories(const domain::Account& account,
                                        ItemSink<domain::Repository>& sink) const {
    ListingRun run(pageLimit_, sink.deadline());
    SharedSink<domain::Repository> shared(sink);
    return listEachWorkspace(
        account, run,
        [&](const std::string& workspace) { return buildRepositoriesURL(account, workspace); },
        pagesInto(shared, account, &readRepositoriesPage));
}

} // namespace mirevale::git::bitbucket
