#include "git/github/Responses.hpp"

#include <cstdint>
#include <utility>

namespace mirevale::git::github {

using domain::Status;
using json::Json;
using json::keyMatches;

namespace {

// Reads "data" -> "viewer" -> `member`, handing that value to `read`.
template <class Read>
Status readViewerMember(const Json& data, std::string_view member, Read&& read) {
    return json::readObject(data, "data", [&](std::string_view key, const Json& viewer) -> Status {
        if (!keyMatches(key, "viewer"))
            return {};
        return json::readObject(viewer, "viewer",
                                [&](std::string_view name, const Json& child) -> Status {
                                    return keyMatches(name, member) ? read(child) : Status{};
                                });
    });
}

Status readPageInfo(const Json& value, PageInfo& out) {
    return json::readObject(value, "pageInfo",
                            [&](std::string_view key, const Json& child) -> Status {
                                if (keyMatches(key, "hasNextPage"))
                                    return json::readBool(child, "hasNextPage", out.hasNextPage);
                                if (!keyMatches(key, "endCursor"))
                                    return {};
                                // A null cursor is an absent one, sent back as null.
                                if (child.is_null()) {
                                    out.endCursor.reset();
                                    return {};
                                }
                                std::string cursor;
                                if (auto failure = json::readString(child, "endCursor", cursor))
                                    return failure;
                                out.endCursor = std::move(cursor);
                                return {};
                            });
}

// Only a hint: a count too large for the field is read as the largest one
// rather than failing the listing.
Status readTotalCount(const Json& value, std::int64_t& out) {
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        out = INT64_MAX;
        return {};
    }
    return json::readInt(value, "totalCount", out);
}

template <class Node, class ReadNode>
Status readConnection(const Json& value, std::string_view field, connectionPage<Node>& out,
                      ReadNode&& readNode) {
    return json::readObject(value, field, [&](std::string_view key, const Json& child) -> Status {
        if (keyMatches(key, "nodes")) {
            out.Nodes.clear();
            // At most one node an element; null ones are left out.
            if (child.is_array())
                out.Nodes.reserve(child.size());
            return json::readArray(child, "nodes", [&](const Json& element) -> Status {
                // A null node names nothing: an item without id or address
                // could be neither opened nor told apart from another.
                if (element.is_null())
                    return {};
                Node node;
                if (auto failure = readNode(element, node))
                    return failure;
                out.Nodes.push_back(std::move(node));
                return {};
            });
        }
        if (keyMatches(key, "pageInfo"))
            return readPageInfo(child, out.PageInfo);
        if (keyMatches(key, "totalCount"))
            return readTotalCount(child, out.TotalCount);
        return {};
    });
}

template <std::size_t N>
Status readTextFields(const Json& value, std::string_view field,
                      const std::pair<std::string_view, std::string*> (&fields)[N]) {
    return json::readObject(value, field, [&](std::string_view key, const Json& child) -> Status {
        for (const auto& [name, target] : fields)
            if (keyMatches(key, name))
                return json::readString(child, name, *target);
        return {};
    });
}

Status readRepositoryNode(const Json& value, repositoryNode& node) {
    const std::pair<std::string_view, std::string*> fields[] = {
        {"id", &node.ID}, {"nameWithOwner", &node.NameWithOwner}, {"url", &node.URL}};
    return readTextFields(value, "nodes", fields);
}

Status readPullRequestNode(const Json& value, pullRequestNode& node) {
    const std::pair<std::string_view, std::string*> fields[] = {
        {"id", &node.ID}, {"title", &node.Title}, {"url", &node.URL}};
    const std::pair<std::string_view, std::string*> repositoryFields[] = {
        {"nameWithOwner", &node.HeadRepository.NameWithOwner}};
    return json::readObject(value, "nodes", [&](std::string_view key, const Json& child) -> Status {
        if (keyMatches(key, "viewerDidAuthor"))
            return json::readBool(child, "viewerDidAuthor", node.ViewerDidAuthor);
        if (keyMatches(key, "headRepository"))
            return readTextFields(child, "headRepository", repositoryFields);
        for (const auto& [name, target] : fields)
            if (keyMatches(key, name))
                return json::readString(child, name, *target);
        return {};
    });
}

} // namespace

Status readAccountResponseBody(const Json& data, accountResponseBody& out) {
    return readViewerMember(data, "login", [&](const Json& login) {
        return json::readString(login, "login", out.Data.Viewer.Login);
    });
}

Status readRepositoriesResponse(const Json& data, repositoriesResponse& out) {
    return readViewerMember(data, "repositories", [&](const Json& repositories) {
        return readConnection(repositories, "repositories", out, readRepositoryNode);
    });
}

Status readMergeRequestsResponse(const Json& data, mergeRequestsResponse& out) {
    return readViewerMember(data, "pullRequests", [&](const Json& pullRequests) {
        return readConnection(pullRequests, "pullRequests", out, readPullRequestNode);
    });
}

} // namespace mirevale::git::github
