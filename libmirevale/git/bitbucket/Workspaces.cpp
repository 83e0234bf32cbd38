#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Responses.hpp"
#include "git/bitbucket/WorkspaceFanOut.hpp"

#include <set>
#include <utility>

namespace mirevale::git::bitbucket {

namespace {

// Bitbucket refuses a token without a scope an endpoint needs with 403 and
// this in its body; every workspace would refuse it alike.
bool lacksScope(const HttpResponse& answer) {
    return answer.body.find("privilege scopes") != std::string::npos;
}

bool refusesWorkspace(const HttpResponse& answer) {
    return (answer.status == 403 || answer.status == 404) && !lacksScope(answer);
}

} // namespace

domain::Expected<std::string> Client::buildWorkspacesURL(const domain::Account& account) {
    return buildURL(account, "user/workspaces",
                    {{"fields", "values.workspace.slug,next"}, {"pagelen", "100"}});
}

domain::Expected<std::vector<std::string>> Client::listWorkspaces(const domain::Account& account,
                                                                  ListingRun& run) const {
    auto address = buildWorkspacesURL(account);
    if (!address)
        return address.error();
    std::vector<std::string> workspaces;
    std::set<std::string> seen;
    auto failure = doPaginatedRequests(
        *address, account,
        [&](const HttpResponse& response) -> domain::Expected<std::string> {
            auto page = readWorkspacesResponse(response.body);
            if (!page)
                return page.error();
            // A workspace without a slug cannot be asked for; one that moved
            // between pages while they were read is listed once.
            for (auto& access : page->Values)
                if (!access.Slug.empty() && seen.insert(access.Slug).second)
                    workspaces.push_back(std::move(access.Slug));
            return std::move(page->Next);
        },
        run);
    if (failure)
        return *failure;
    return workspaces;
}

domain::Status Client::listEachWorkspace(const domain::Account& account, ListingRun& run,
                                         const WorkspaceAddress& firstAddress,
                                         const std::function<HandlePage()>& newPageHandler) const {
    auto workspaces = listWorkspaces(account, run);
    if (!workspaces)
        return workspaces.error();
    return WorkspaceFanOut::listEach(
        *workspaces, WorkspacesAtOnce, workspaceHelpers_, run, [&](const std::string& workspace) {
            auto address = firstAddress(workspace);
            if (!address)
                return WorkspaceOutcome{WorkspaceOutcome::Kind::Failed, address.error()};
            // Only a refusal of the first page passes a workspace over: once
            // its items are in the account's list they cannot be taken back.
            bool firstAnswer = true;
            bool refused = false;
            const auto watch = [&](const HttpResponse& answer) {
                if (std::exchange(firstAnswer, false))
                    refused = refusesWorkspace(answer);
            };
            auto failure = doPaginatedRequests(*address, account, newPageHandler(), run, watch);
            if (!failure)
                return WorkspaceOutcome{};
            return WorkspaceOutcome{refused ? WorkspaceOutcome::Kind::PassedOver
                                            : WorkspaceOutcome::Kind::Failed,
                                    std::move(failure)};
        });
}

domain::Expected<std::string> Client::selectedUser(const domain::Account& account,
                                                   const Deadline& deadline) const {
    // One stored before it was checked is asked for afresh.
    if (isBracedUUID(account.UserUUID))
        return account.UserUUID;
    auto user = fetchUser(account, "uuid", deadline);
    if (!user)
        return user.error();
    if (user->UUID.empty())
        return domain::wrapFront(domain::ErrUnexpectedResponse(), "account answer names no uuid");
    if (!isBracedUUID(user->UUID))
        return notAUUID(user->UUID);
    return std::move(user->UUID);
}

} // namespace mirevale::git::bitbucket
