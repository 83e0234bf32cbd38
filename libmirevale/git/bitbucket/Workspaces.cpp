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

// Bitbucket's slugs are short (a repository's has at most 62 characters);
// anything far longer is no workspace's, and would lengthen every request.
constexpr std::size_t MaxSlugBytes = 255;

bool isWorkspaceSlug(std::string_view slug) {
    return !slug.empty() && slug.size() <= MaxSlugBytes;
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
    std::set<std::string, std::less<>> seen;
    auto failure = doPaginatedRequests(
        *address, account,
        [&](const HttpResponse& response) -> domain::Expected<std::string> {
            auto page = readWorkspacesResponse(response.body);
            if (!page)
                return page.error();
            // A value without a slug cannot be asked for; a workspace that
            // moved between pages while they were read is listed once.
            bool named = false;
            for (auto& access : page->Values) {
                if (!isWorkspaceSlug(access.Slug))
                    continue;
                named = true;
                if (seen.insert(access.Slug).second)
                    workspaces.push_back(std::move(access.Slug));
            }
            if (!page->Values.empty() && !named)
                return domain::wrapFront(domain::ErrUnexpectedResponse(),
                                         "workspace listing names no workspace slug");
            // Each workspace costs a page at least: a list that outgrows the
            // pages left cannot be listed, and is not kept growing.
            if (workspaces.size() > run.pagesLeft())
                return domain::Error("listing has more workspaces (" +
                                     std::to_string(workspaces.size()) + ") than pages left (" +
                                     std::to_string(run.pagesLeft()) + ")");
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
