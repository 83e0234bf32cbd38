#include "domain/Base64.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Responses.hpp"

#include <utility>

namespace mirevale::git::bitbucket {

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
    auto address = buildURL(account, "repositories",
                            {{"role", "member"},
                             {"fields", "values.uuid,values.full_name,values.links.html,next"},
                             {"pagelen", "100"}});
    if (!address)
        return address.error();
    bool firstPage = true;
    return doPaginatedRequests(*address, account, sink.deadline(),
                               [&](const HttpResponse& response) -> domain::Expected<std::string> {
                                   auto page = readRepositoriesPage(response.body, account);
                                   if (!page)
                                       return page.error();
                                   return std::move(*page).handTo(sink, firstPage);
                               });
}

} // namespace mirevale::git::bitbucket
