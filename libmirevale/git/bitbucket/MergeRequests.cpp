#include "domain/Base64.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Query.hpp"
#include "git/bitbucket/Responses.hpp"
#include "git/bitbucket/SharedSink.hpp"

#include <mutex>
#include <optional>
#include <utility>

namespace mirevale::git::bitbucket {

domain::Expected<std::string> Client::buildMergeRequestsURL(const domain::Account& account,
                                                            std::string_view workspace,
                                                            std::string_view selectedUser) {
    // The slug and the user are one escaped segment each: a "/" or ".." in
    // them cannot reach another endpoint with the account's credentials.
    if (workspace.empty())
        return domain::Error("missing workspace");
    if (selectedUser.empty())
        return domain::Error("missing user");
    const std::string segments =
        escapePathSegment(workspace) + "/pullrequests/" + escapePathSegment(selectedUser);
    return buildURL(account, "workspaces",
                    {{"state", "open"},
                     {"fields", "values.id,values.title,values.destination.repository.full_name,"
                                "values.destination.repository.uuid,values.links.html,next"},
                     {"pagelen", "50"}},
                    segments);
}

domain::Expected<ListingPage<domain::MergeRequest, std::string>>
readPullRequestsPage(std::string_view body, const domain::Account& account) {
    auto answer = readMergeRequestsResponse(body);
    if (!answer)
        return answer.error();
    auto& values = answer->Values;
    return ListingPage<domain::MergeRequest, std::string>::fromNodes(
        values, values.size(), std::move(answer->Next), [&](auto& value) {
            // Numbers repeat across repositories, so the destination's uuid
            // is part of the id.
            return domain::MergeRequest{
                .ID = domain::itemID(account.ID, value.DestinationRepositoryUUID + "-" +
                                                     std::to_string(value.ID)),
                .AccountID = account.ID,
                .Name = std::move(value.Title),
                .URL = std::move(value.HTMLHref),
                .RepositoryName = std::move(value.DestinationRepositoryFullName),
                .IsOwner = true,
            };
        });
}

domain::Status Client::ListMergeRequests(const domain::Account& account,
                                         ItemSink<domain::MergeRequest>& sink) const {
    ListingRun run(pageLimit_, sink.deadline());
    SharedSink<domain::MergeRequest> shared(sink);
    // Asked for once, and only when some workspace needs it.
    std::optional<domain::Expected<std::string>> user;
    std::mutex userMutex;
    const auto userOnce = [&]() -> const domain::Expected<std::string>& {
        std::lock_guard lock(userMutex);
        if (!user)
            user = selectedUser(account, run.deadline());
        return *user;
    };
    return listEachWorkspace(
        account, run,
        [&](const std::string& workspace) -> domain::Expected<std::string> {
            const auto& name = userOnce();
            if (!name)
                return name.error();
            return buildMergeRequestsURL(account, workspace, *name);
        },
        pagesInto(shared, account, &readPullRequestsPage));
}

} // namespace mirevale::git::bitbucket
