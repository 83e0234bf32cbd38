#include "PlainClient.hpp"

#include "git/GraphQLClient.hpp"
#include "git/github/Queries.hpp"
#include "git/gitlab/Queries.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace mirevale::bench {
namespace {

// The bodies the GraphQL clients send: page 0 asks with no cursor, page p
// with the cursor the model's page p - 1 reported.
std::string graphQLBody(std::string_view query, int page) {
    std::optional<std::string> cursor;
    if (page > 0)
        cursor = "c" + std::to_string(page);
    return git::buildGraphQLPayload(query, git::Variables{{"afterCursor", cursor}});
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

} // namespace

PlainClient::PlainClient(const std::string& origin, int accounts,
                         const std::vector<Provider>& providers, Operation operation, int pages,
                         int workspaces) {
    const bool repositories = operation == Operation::Repositories;
    accounts_.resize(static_cast<std::size_t>(accounts));
    for (int i = 0; i < accounts; ++i) {
        Account& account = accounts_[static_cast<std::size_t>(i)];
        account.easy.reset(curl_easy_init());
        const Provider provider = providers[static_cast<std::size_t>(i) % providers.size()];
        const std::string base = ProviderModel::baseURL(origin, provider, i);
        auto& requests = account.requests;
        switch (provider) {
        case Provider::GitHub:
            account.authorization = "Authorization: Bearer bench-token-" + std::to_string(i);
            for (int page = 0; page < pages; ++page)
                requests.push_back({true, base + "/graphql",
                                    graphQLBody(repositories ? git::github::RepositoriesQuery
                                                             : git::github::PullRequestsQuery,
                                                page)});
            break;
        case Provider::GitLab:
            account.authorization = "Authorization: Bearer bench-token-" + std::to_string(i);
            if (!repositories) {
                requests.push_back({true, base + "/graphql",
                                    git::buildGraphQLPayload(git::gitlab::MergeRequestsQuery, {})});
                break;
            }
            for (int page = 0; page < pages; ++page)
                requests.push_back(
                    {true, base + "/graphql", graphQLBody(git::gitlab::ProjectsQuery, page)});
            break;
        case Provider::Bitbucket:
            // One handle asks for one thing at a time: the workspaces one
            // after the other.
            account.authorization = "Authorization: Basic YmVuY2g6YmVuY2gtdG9rZW4=";
            for (int page = 0; page * 100 < workspaces; ++page)
                requests.push_back(
                    {false,
                     base + "/user/workspaces?pagelen=100&page=" + std::to_string(page),
                     {}});
            for (int w = 0; w < workspaces; ++w)
                for (int page = 0; page < pages; ++page)
                    requests.push_back(
                        {false,
                         base +
                             (repositories
                                  ? "/repositories/w" + std::to_string(w) + "?pagelen=100"
                                  : "/workspaces/w" + std::to_string(w) +
                                        "/pullrequests/%7Bb0c4e7e1-0000-4000-8000-000000000001%7D"
                                        "?pagelen=50") +
                             "&page=" + std::to_string(page),
                         {}});
            break;
        }
    }
}

bool PlainClient::list(Account& account) const {
    CURL* easy = account.easy.get();
    if (!easy)
        return false;
    curl_slist* headers = curl_slist_append(nullptr, account.authorization.c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");
    bool listed = headers != nullptr;
    for (const Request& request : account.requests) {
        if (!listed)
            break;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        if (request.post) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        long status = 0;
        listed = curl_easy_perform(easy) == CURLE_OK &&
                 curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                 status == 200;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return listed;
}

long PlainClient::call() {
    std::atomic<std::size_t> next{0};
    std::atomic<long> failed{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < accounts_.size(); i = next++)
            if (!list(accounts_[i]))
                ++failed;
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(accounts_.size(), MaxAtOnce);
    for (std::size_t i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (auto& worker : workers)
        worker.join();
    return failed.load();
}

} // namespace mirevale::bench
