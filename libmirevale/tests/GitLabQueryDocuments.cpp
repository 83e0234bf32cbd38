// Prints the GraphQL documents of the GitLab client as one JSON object, name to
// text, for the check that validates them against GitLab's published schema.
#include "git/gitlab/Queries.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

int main() {
    namespace gitlab = mirevale::git::gitlab;
    const nlohmann::ordered_json documents = {
        {"account", std::string(gitlab::AccountQuery)},
        {"projects", std::string(gitlab::ProjectsQuery)},
        {"mergeRequests", std::string(gitlab::MergeRequestsQuery)},
    };
    std::cout << documents.dump() << '\n';
    return 0;
}
