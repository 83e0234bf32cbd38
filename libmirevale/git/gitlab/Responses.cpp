#include "git/gitlab/Responses.hpp"

#include <string_view>

namespace mirevale::git::gitlab {

using domain::Status;
using json::Json;
using json::keyMatches;
using json::readArray;
using json::readBool;
using json::readObject;
using json::readString;

namespace {

// A null object empties an optional member; an object fills it, merging into
// what an earlier key of the same name left there.
template <class T, class Member>
Status readOptional(const Json& value, std::string_view field, std::optional<T>& out,
                    Member&& member) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    if (!value.is_object())
        return json::typeError(value, field, "object");
    if (!out)
        out.emplace();
    return readObject(value, field, [&](std::string_view key, const Json& child) {
        return member(*out, key, child);
    });
}

Status readOptionalString(const Json& value, std::string_view field,
                          std::optional<std::string>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    if (!value.is_string())
        return json::typeError(value, field, "string");
    out = std::string(value.string());
    return {};
}

// A list is read afresh each time its key occurs; null leaves it empty.
template <class T, class Element>
Status readList(const Json& value, std::string_view field, std::vector<T>& out, Element&& element) {
    out.clear();
    if (value.is_array())
        out.reserve(value.size());
    return readArray(value, field, [&](const Json& child) {
        out.emplace_back();
        return element(out.back(), child);
    });
}

Status readPageInfo(const Json& value, PageInfo& out) {
    return readObject(value, "pageInfo", [&](std::string_view key, const Json& child) -> Status {
        if (keyMatches(key, "endCursor"))
            return readOptionalString(child, "endCursor", out.endCursor);
        if (keyMatches(key, "hasNextPage"))
            return readBool(child, "hasNextPage", out.hasNextPage);
        return {};
    });
}

Status readProjectNode(RepositoriesResponse::ProjectNode& out, const Json& value) {
    return readObject(value, "nodes", [&](std::string_view key, const Json& child) -> Status {
        if (keyMatches(key, "id"))
            return readString(child, "id", out.id);
        if (keyMatches(key, "nameWithNamespace"))
            return readString(child, "nameWithNamespace", out.nameWithNamespace);
        if (keyMatches(key, "webUrl"))
            return readString(child, "webUrl", out.webUrl);
        return {};
    });
}

Status readProjects(const Json& value, RepositoriesResponse::Projects& out) {
    return readObject(value, "projects", [&](std::string_view key, const Json& child) -> Status {
        if (keyMatches(key, "nodes"))
            return readList(child, "nodes", out.nodes, readProjectNode);
        if (keyMatches(key, "pageInfo"))
            return readPageInfo(child, out.pageInfo);
        return {};
    });
}

Status readMergeRequest(MergeRequestPayload& out, const Json& value) {
    return readObject(value, "nodes", [&](std::string_view key, const Json& child) -> Status {
        if (keyMatches(key, "id"))
            return readString(child, "id", out.id);
        if (keyMatches(key, "title"))
            return readString(child, "title", out.title);
        if (keyMatches(key, "webUrl"))
            return readString(child, "webUrl", out.webUrl);
        if (keyMatches(key, "project"))
            return readObject(child, "project", [&](std::string_view k, const Json& v) -> Status {
                return keyMatches(k, "nameWithNamespace")
                           ? readString(v, "nameWithNamespace", out.project.nameWithNamespace)
                           : Status{};
            });
        if (keyMatches(key, "author"))
            return readObject(child, "author", [&](std::string_view k, const Json& v) -> Status {
                return keyMatches(k, "id") ? readString(v, "id", out.author.id) : Status{};
            });
        return {};
    });
}

Status readConnection(const Json& value, std::string_view field, MergeRequestConnection& out) {
    return readObject(value, field, [&](std::string_view key, const Json& child) -> Status {
        return keyMatches(key, "nodes") ? readList(child, "nodes", out.nodes, readMergeRequest)
                                        : Status{};
    });
}

} // namespace

Status readData(const Json& data, AccountResponseBody& out) {
    return readObject(data, "data", [&](std::string_view key, const Json& child) -> Status {
        if (!keyMatches(key, "currentUser"))
            return {};
        return readOptional(child, "currentUser", out.currentUser,
                            [](auto& user, std::string_view k, const Json& v) -> Status {
                                return keyMatches(k, "username")
                                           ? readString(v, "username", user.username)
                                           : Status{};
                            });
    });
}

Status readData(const Json& data, RepositoriesResponse& out) {
    return readObject(data, "data", [&](std::string_view key, const Json& child) -> Status {
        if (keyMatches(key, "currentUser"))
            return readOptional(child, "currentUser", out.currentUser,
                                [](auto& user, std::string_view k, const Json& v) -> Status {
                                    return keyMatches(k, "id") ? readString(v, "id", user.id)
                                                               : Status{};
                                });
        if (keyMatches(key, "projects"))
            return readProjects(child, out.projects);
        return {};
    });
}

Status readData(const Json& data, MergeRequestsResponse& out) {
    return readObject(data, "data", [&](std::string_view key, const Json& child) -> Status {
        if (!keyMatches(key, "currentUser"))
            return {};
        return readOptional(
            child, "currentUser", out.currentUser,
            [](auto& user, std::string_view k, const Json& v) -> Status {
                if (keyMatches(k, "id"))
                    return readString(v, "id", user.id);
                if (keyMatches(k, "authoredMergeRequests"))
                    return readConnection(v, "authoredMergeRequests", user.authoredMergeRequests);
                if (keyMatches(k, "assignedMergeRequests"))
                    return readConnection(v, "assignedMergeRequests", user.assignedMergeRequests);
                if (keyMatches(k, "reviewRequestedMergeRequests"))
                    return readConnection(v, "reviewRequestedMergeRequests",
                                          user.reviewRequestedMergeRequests);
                return {};
            });
    });
}

} // namespace mirevale::git::gitlab
