#pragma once

#include "git/GraphQLClient.hpp"
#include "json/JsonReader.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace mirevale::git::github {

// GitHub's answers, as far as the client reads them. Each reader is given the
// answer's "data" (the shared GraphQL reader has already judged "errors") and
// follows the library's reading rules: keys matched without regard to letter
// case, unknown keys ignored, null leaves a member empty, and a value of the
// wrong kind fails the whole answer.

// "data" -> "viewer" -> "login"; a null viewer gives an empty login.
struct accountResponseBody {
    struct ViewerFields {
        std::string Login;
    };
    struct DataFields {
        ViewerFields Viewer;
    };
    DataFields Data;
};

struct repositoryNode {
    std::string ID;
    std::string NameWithOwner;
    std::string URL;
};

struct pullRequestNode {
    struct RepositoryFields {
        std::string NameWithOwner;
    };
    std::string ID;
    std::string Title;
    bool ViewerDidAuthor = false;
    std::string URL;
    // Empty when the head repository no longer exists.
    RepositoryFields HeadRepository;
};

// One page of a cursor-paged listing. "totalCount" is only the provider's
// hint of the listing's size.
template <class Node> struct connectionPage {
    std::vector<Node> Nodes;
    git::PageInfo PageInfo;
    std::int64_t TotalCount = 0;
};

// "data" -> "viewer" -> "repositories"
using repositoriesResponse = connectionPage<repositoryNode>;
// "data" -> "viewer" -> "pullRequests"
using mergeRequestsResponse = connectionPage<pullRequestNode>;

domain::Status readAccountResponseBody(const json::Json& data, accountResponseBody& out);
domain::Status readRepositoriesResponse(const json::Json& data, repositoriesResponse& out);
domain::Status readMergeRequestsResponse(const json::Json& data, mergeRequestsResponse& out);

} // namespace mirevale::git::github
