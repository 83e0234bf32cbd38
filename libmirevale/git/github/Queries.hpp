#pragma once

#include <string_view>

namespace mirevale::git::github {

// The GraphQL documents sent to GitHub, byte for byte: each begins and ends
// with a line feed and indents by two spaces a level.

// Whom the token belongs to.
inline constexpr std::string_view AccountQuery = R"(
query {
  viewer {
    login
  }
}
)";

// The repositories the viewer owns, collaborates on or reaches as an
// organisation member, 100 a page.
inline constexpr std::string_view RepositoriesQuery = R"(
query($afterCursor: String) {
  viewer {
    repositories(first: 100, after: $afterCursor, ownerAffiliations: [OWNER, COLLABORATOR, ORGANIZATION_MEMBER]) {
      nodes {
        id
        nameWithOwner
        url
      }
      pageInfo {
        endCursor
        hasNextPage
      }
      totalCount
    }
  }
}
)";

// The viewer's open pull requests, 100 a page.
inline constexpr std::string_view PullRequestsQuery = R"(
query($afterCursor: String) {
  viewer {
    pullRequests(first: 100, after: $afterCursor, states: [OPEN]) {
      nodes {
        id
        title
        viewerDidAuthor
        url
        headRepository {
          nameWithOwner
        }
      }
      pageInfo {
        endCursor
        hasNextPage
      }
      totalCount
    }
  }
}
)";

} // namespace mirevale::git::github
