#include "domain/Base64.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Responses.hpp"

#include <utility>

namespace mirevale::git::bitbucket {

domain::Status Client::ListRepositories(const domain::Account& account,
                                        ItemSink<domain::Repository>& sink) const {
    auto address = buildURL(account, "repositories",
                            {{"role", "member"},
                             {"fields", "values.uuid,values.full_name,values.links.html,next"},
                             {"pagelen", "100"}});
    if (!address)
        return address.error();

    bool firstPage = true;
    return doPaginatedRequests(*address, account,
                               [&](const HttpResponse& answer) -> domain::Expected<std::string> {
                                   auto page = readRepositoriesResponse(answer.body);
                                   if (!page)
                                       return page.error();
                                   if (std::exchange(firstPage, false))
                                       sink.reserve(page->Values.size());
                                   std::vector<domain::Repository> repositories;
                                   repositories.reserve(page->Values.size());
                                   for (auto& value : page->Values)
                                       repositories.push_back(domain::Repository{
                                           .ID = domain::itemID(account.ID, value.UUID),
                                           .AccountID = account.ID,
                                           .Name = std::move(value.FullName),
                                           .URL = std::move(value.HTMLHref),
                                       });
                                   sink.add(std::move(repositories));
                                   return page->NextPageURL();
                               });
}

} // namespace mirevale::git::bitbucket
