// Prints GitHub's GraphQL documents as one JSON object, for the check that
// validates them against GitHub's published schema.
#include "git/github/Queries.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

int main() {
    using namespace mirevale::git::github;
    nlohmann::ordered_json documents;
    documents["account"] = std::string(AccountQuery);
    documents["repositories"] = std::string(RepositoriesQuery);
    documents["pullRequests"] = std::string(PullRequestsQuery);
    std::cout << documents.dump() << '\n';
    return 0;
}
