#include "domain/Base64.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Query.hpp"
#include "git/bitbucket/Responses.hpp"

#include <utility>

namespace mirevale::git::bitbucket {

domain::Expected<std::string> Client::buildMergeRequestsURL(const domain::Account& account) {
    // The user name is one escaped segment: a "/" or ".." in it cannot reach
    // another endpoint with the account's credentials.
    if (account.Username.empty())
        return domain::Error("missing user name");
    const std::string user = escapePathSegment(account.Username);
    return buildURL(account, "pullrequests",
                    {{"state", "open"},
                     {"fields", "values.id,values.title,values.destination.repository.full_name,"
                                "values.destination.repository.uuid,values.links.html,next"},
                     {"pagelen", "50"}},
                    user);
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
    auto address = buildMergeRequestsURL(account);
    if (!address)
        return address.error();
    bool firstPage = true;
    return doPaginatedRequests(*address, account, sink.deadline(),
                               [&](const HttpResponse& response) -> domain::Expected<std::string> {
                                   auto page = readPullRequestsPage(response.body, account);
                                   if (!page)
                                       return page.error();
                                   return std::move(*page).handTo(sink, firstPage);
                               });
}

} // namespace mirevale::git::bitbucket
