#pragma once

#include <string_view>

namespace mirevale::git::gitlab {

// The GraphQL documents sent to GitLab, byte for byte.

// The current user's user name.
inline constexpr std::string_view AccountQuery =
    "\nquery {\n  currentUser {\n    username\n  }\n}\n";

// The projects the user is a member of, 100 a page. The current user's id is
// asked for only to tell an anonymous answer from an authenticated one.
inline constexpr std::string_view ProjectsQuery =
    "\nquery($afterCursor: String) {\n"
    "  currentUser {\n"
    "    id\n"
    "  }\n"
    "  projects(membership: true, first: 100, after: $afterCursor) {\n"
    "    nodes {\n"
    "      id\n"
    "      nameWithNamespace\n"
    "      webUrl\n"
    "    }\n"
    "    pageInfo {\n"
    "      endCursor\n"
    "      hasNextPage\n"
    "    }\n"
    "  }\n"
    "}\n";

// The open merge requests the user authored, is assigned to or is asked to
// review, all in one request. The lists carry no paging arguments, so each is
// GitLab's first default page.
inline constexpr std::string_view MergeRequestsQuery =
    "\nquery {\n"
    "  currentUser {\n"
    "    id\n"
    "    authoredMergeRequests(state: opened) {\n"
    "      ...mrFields\n"
    "    }\n"
    "    assignedMergeRequests(state: opened) {\n"
    "      ...mrFields\n"
    "    }\n"
    "    reviewRequestedMergeRequests(state: opened) {\n"
    "      ...mrFields\n"
    "    }\n"
    "  }\n"
    "}\n"
    "  \n"
    "fragment mrFields on MergeRequestConnection {\n"
    "  nodes {\n"
    "    id\n"
    "    title\n"
    "    webUrl\n"
    "    project {\n"
    "      nameWithNamespace\n"
    "    }\n"
    "    author {\n"
    "      id\n"
    "    }\n"
    "  }\n"
    "}\n";

} // namespace mirevale::git::gitlab
