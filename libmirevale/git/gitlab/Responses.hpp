#pragma once

#include "git/GraphQLClient.hpp"
#include "json/JsonReader.hpp"

#include <optional>
#include <string>
#include <vector>

namespace mirevale::git::gitlab {

// The "data" of GitLab's answers, shaped like the queries. A missing or null
// "currentUser" means GitLab answered without an authenticated user.

struct AccountResponseBody {
    struct CurrentUser {
        std::string username;
    };
    std::optional<CurrentUser> currentUser;
};

struct RepositoriesResponse {
    struct CurrentUser {
        std::string id;
    };
    struct ProjectNode {
        std::string id;
        std::string nameWithNamespace;
        std::string webUrl;
    };
    struct Projects {
        std::vector<ProjectNode> nodes;
        PageInfo pageInfo;
    };
    std::optional<CurrentUser> currentUser;
    Projects projects;

    bool hasNextPage() const { return projects.pageInfo.hasNextPage; }
    const std::optional<std::string>& pageEndCursor() const { return projects.pageInfo.endCursor; }
};

struct MergeRequestPayload {
    struct Project {
        std::string nameWithNamespace;
    };
    struct Author {
        std::string id;
    };
    std::string id;
    std::string title;
    std::string webUrl;
    Project project;
    Author author;
};

struct MergeRequestConnection {
    std::vector<MergeRequestPayload> nodes;
};

struct MergeRequestsResponse {
    struct CurrentUser {
        std::string id;
        MergeRequestConnection authoredMergeRequests;
        MergeRequestConnection assignedMergeRequests;
        MergeRequestConnection reviewRequestedMergeRequests;
    };
    std::optional<CurrentUser> currentUser;
};

// Fill an answer from its "data" by the library's reading rules: keys matched
// without regard to letter case, unknown keys ignored, null leaving a member
// empty, a value of the wrong kind failing with a description.
domain::Status readData(const json::Json& data, AccountResponseBody& out);
domain::Status readData(const json::Json& data, RepositoriesResponse& out);
domain::Status readData(const json::Json& data, MergeRequestsResponse& out);

} // namespace mirevale::git::gitlab
