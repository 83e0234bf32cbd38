#include "domain/Base64.hpp"
#include "git/gitlab/Client.hpp"
#include "git/gitlab/Queries.hpp"

#include <optional>
#include <unordered_set>
#include <utility>

namespace mirevale::git::gitlab {

domain::Expected<ListingPage<domain::MergeRequest, PageInfo>>
readMergeRequestsPage(std::string_view body, const domain::Account& account) {
    MergeRequestsResponse answer;
    if (auto readFailure = parseBody(body, answer))
        return *readFailure;
    if (!answer.currentUser)
        return domain::ErrUnauthorized();
    ListingPage<domain::MergeRequest, PageInfo> page{
        .items = mapMergeRequests(account, std::move(*answer.currentUser))};
    page.sizeHint = page.items.size();
    return page;
}

domain::Status Client::ListMergeRequests(const domain::Account& account,
                                         ItemSink<domain::MergeRequest>& sink) const {
    auto request = graphql_.newRequest(account, MergeRequestsQuery, std::nullopt);
    if (!request)
        return request.error();
    request->deadline = sink.deadline();
    return graphql_.doRequest(*request,
                              [&](domain::Expected<HttpResponse> response) -> domain::Status {
                                  if (!response)
                                      return response.error();
                                  auto page = readMergeRequestsPage(response->body, account);
                                  if (!page)
                                      return page.error();
                                  bool firstPage = true;
                                  if (auto taken = std::move(*page).handTo(sink, firstPage); !taken)
                                      return taken.error();
                                  return {};
                              });
}

std::vector<domain::MergeRequest>
mapMergeRequests(const domain::Account& account, MergeRequestsResponse::CurrentUser&& currentUser) {
    auto& authored = currentUser.authoredMergeRequests.nodes;
    auto& assigned = currentUser.assignedMergeRequests.nodes;
    auto& reviewRequested = currentUser.reviewRequestedMergeRequests.nodes;

    std::vector<domain::MergeRequest> result;
    result.reserve(authored.size() + assigned.size() + reviewRequested.size());

    std::unordered_set<std::string_view> authoredIDs;
    authoredIDs.reserve(authored.size());
    // The ids stay where they are, so the set can point at them.
    for (auto& node : authored) {
        authoredIDs.insert(node.id);
        result.push_back(mapMergeRequest(account, std::move(node), currentUser.id));
    }
    // Only the user's own merge requests are left out here; one that is both
    // assigned and awaiting review stays in both lists.
    for (auto* others : {&assigned, &reviewRequested})
        for (auto& node : *others)
            if (!authoredIDs.contains(node.id))
                result.push_back(mapMergeRequest(account, std::move(node), currentUser.id));
    return result;
}

domain::MergeRequest mapMergeRequest(const domain::Account& account, MergeRequestPayload&& node,
                                     std::string_view currentUserID) {
    return {
        .ID = domain::itemID(account.ID, node.id),
        .AccountID = account.ID,
        .Name = std::move(node.title),
        .URL = std::move(node.webUrl),
        .RepositoryName = std::move(node.project.nameWithNamespace),
        .IsOwner = node.author.id == currentUserID,
    };
}

} // namespace mirevale::git::gitlab
