#pragma once

#include "domain/Expected.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirevale::git::bitbucket {

// The members of Bitbucket's answers that the client reads; everything else is
// ignored. A missing member reads as empty (or 0).

struct AccountResponse {
    std::string Username;
    std::string UUID; // "{...}"
};

// One "workspace_access" of the user's workspace listing.
struct WorkspaceAccessObject {
    std::string Slug; // "workspace", "slug"
};

struct RepositoryObject {
    std::string UUID;
    std::string FullName;
    std::string HTMLHref; // "links", "html", "href"
};

struct PullRequestObject {
    std::int64_t ID = 0; // the number within its repository
    std::string Title;
    std::string HTMLHref;                  // "links", "html", "href"
    std::string DestinationRepositoryUUID; // "destination", "repository", "uuid"
    std::string DestinationRepositoryFullName;
};

// One page of a listing; "next" is empty on the last page.
template <class Value> struct PageResponse {
    std::vector<Value> Values;
    std::string Next;

    const std::string& NextPageURL() const { return Next; }
};

using RepositoriesResponse = PageResponse<RepositoryObject>;
using MergeRequestsResponse = PageResponse<PullRequestObject>;
using WorkspacesResponse = PageResponse<WorkspaceAccessObject>;

// Each reads the first JSON value of a body; a value of the wrong kind in any
// member read fails the whole answer with the reader's description.
domain::Expected<AccountResponse> readAccountResponse(std::string_view body);
domain::Expected<RepositoriesResponse> readRepositoriesResponse(std::string_view body);
domain::Expected<MergeRequestsResponse> readMergeRequestsResponse(std::string_view body);
domain::Expected<WorkspacesResponse> readWorkspacesResponse(std::string_view body);

} // namespace mirevale::git::bitbucket
