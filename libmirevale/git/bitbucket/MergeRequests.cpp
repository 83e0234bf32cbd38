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

domain::Status Client::ListMergeRequests(const domain::Account& account,
                                         ItemSink<domain::MergeRequest>& sink) const {
    auto address = buildMergeRequestsURL(account);
    if (!address)
        return address.error();

    bool firstPage = true;
    return doPaginatedRequests(
        *address, account, [&](const HttpResponse& answer) -> domain::Expected<std::string> {
            auto page = readMergeRequestsResponse(answer.body);
            if (!page)
                return page.error();
            if (std::exchange(firstPage, false))
                sink.reserve(page->Values.size());
            std::vector<domain::MergeRequest> mergeRequests;
            mergeRequests.reserve(page->Values.size());
            for (auto& value : page->Values)
                // Numbers repeat across repositories, so the destination's
                // uuid is part of the id.
                mergeRequests.push_back(domain::MergeRequest{
                    .ID = domain::itemID(account.ID, value.DestinationRepositoryUUID + "-" +
                                                         std::to_string(value.ID)),
                    .AccountID = account.ID,
                    .Name = std::move(value.Title),
                    .URL = std::move(value.HTMLHref),
                    .RepositoryName = std::move(value.DestinationRepositoryFullName),
                    .IsOwner = true,
                });
            sink.add(std::move(mergeRequests));
            return page->NextPageURL();
        });
}

} // namespace mirevale::git::bitbucket
