#include "domain/Base64.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Responses.hpp"

namespace mirevale::git::bitbucket {

domain::Expected<std::vector<domain::Repository>>
Client::FetchRepositories(domain::Account account) const {
    auto address = buildURL(account, "repositories",
                            {{"role", "member"},
                             {"fields", "values.uuid,values.full_name,values.links.html,next"},
                             {"pagelen", "100"}});
    if (!address)
        return address.error();

    std::vector<domain::Repository> repositories;
    const auto failure = doPaginatedRequests(
        *address, account, [&](const HttpResponse& answer) -> domain::Expected<std::string> {
            auto page = readRepositoriesResponse(answer.body);
            if (!page)
                return page.error();
            if (repositories.empty())
                repositories.reserve(page->Values.size());
            for (auto& value : page->Values)
                repositories.push_back(domain::Repository{
                    .ID = domain::itemID(account.ID, value.UUID),
                    .AccountID = account.ID,
                    .Name = std::move(value.FullName),
                    .URL = std::move(value.HTMLHref),
                });
            return page->NextPageURL();
        });
    if (failure)
        return *failure;
    return repositories;
}

} // namespace mirevale::git::bitbucket
