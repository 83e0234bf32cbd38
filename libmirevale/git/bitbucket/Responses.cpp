#include "git/bitbucket/Responses.hpp"

#include "json/JsonReader.hpp"

namespace mirevale::git::bitbucket {

namespace {

using domain::Status;
using json::Json;
using json::keyMatches;
using json::readArray;
using json::readInt;
using json::readObject;
using json::readString;

// {"html": {"href": ...}}
Status readHTMLLink(const Json& links, std::string& href) {
    return readObject(links, "links", [&](std::string_view key, const Json& html) -> Status {
        if (!keyMatches(key, "html"))
            return {};
        return readObject(html, "html", [&](std::string_view name, const Json& value) -> Status {
            return keyMatches(name, "href") ? readString(value, "href", href) : Status{};
        });
    });
}

Status readRepository(const Json& value, RepositoryObject& repository) {
    return readObject(value, "values", [&](std::string_view key, const Json& member) -> Status {
        if (keyMatches(key, "uuid"))
            return readString(member, "uuid", repository.UUID);
        if (keyMatches(key, "full_name"))
            return readString(member, "full_name", repository.FullName);
        if (keyMatches(key, "links"))
            return readHTMLLink(member, repository.HTMLHref);
        return {};
    });
}

Status readPullRequest(const Json& value, PullRequestObject& pullRequest) {
    const auto readDestinationRepository = [&](const Json& repository) {
        return readObject(
            repository, "repository", [&](std::string_view key, const Json& member) -> Status {
                if (keyMatches(key, "uuid"))
                    return readString(member, "uuid", pullRequest.DestinationRepositoryUUID);
                if (keyMatches(key, "full_name"))
                    return readString(member, "full_name",
                                      pullRequest.DestinationRepositoryFullName);
                return {};
            });
    };
    return readObject(value, "values", [&](std::string_view key, const Json& member) -> Status {
        if (keyMatches(key, "id"))
            return readInt(member, "id", pullRequest.ID);
        if (keyMatches(key, "title"))
            return readString(member, "title", pullRequest.Title);
        if (keyMatches(key, "links"))
            return readHTMLLink(member, pullRequest.HTMLHref);
        if (keyMatches(key, "destination"))
            return readObject(
                member, "destination", [&](std::string_view name, const Json& endpoint) -> Status {
                    return keyMatches(name, "repository") ? readDestinationRepository(endpoint)
                                                          : Status{};
                });
        return {};
    });
}

Status readWorkspaceAccess(const Json& value, WorkspaceAccessObject& access) {
    return readObject(value, "values", [&](std::string_view key, const Json& member) -> Status {
        if (!keyMatches(key, "workspace"))
            return {};
        return readObject(member, "workspace", [&](std::string_view name, const Json& slug) {
            return keyMatches(name, "slug") ? readString(slug, "slug", access.Slug) : Status{};
        });
    });
}

template <class Value, class ReadValue>
domain::Expected<PageResponse<Value>> readPage(std::string_view body, ReadValue readValue) {
    auto document = json::readJson(body, json::JsonInput::FirstValue);
    if (!document)
        return document.error();
    PageResponse<Value> page;
    const Status failure =
        readObject(*document, "page", [&](std::string_view key, const Json& member) -> Status {
            if (keyMatches(key, "next"))
                return readString(member, "next", page.Next);
            if (!keyMatches(key, "values"))
                return {};
            // A repeated "values" replaces the list, and null empties it.
            page.Values.clear();
            if (member.is_array())
                page.Values.reserve(member.size());
            return readArray(member, "values", [&](const Json& element) -> Status {
                page.Values.emplace_back();
                return readValue(element, page.Values.back());
            });
        });
    if (failure)
        return *failure;
    return page;
}

} // namespace

domain::Expected<AccountResponse> readAccountResponse(std::string_view body) {
    auto document = json::readJson(body, json::JsonInput::FirstValue);
    if (!document)
        return document.error();
    AccountResponse account;
    const Status failure =
        readObject(*document, "account", [&](std::string_view key, const Json& member) -> Status {
            if (keyMatches(key, "username"))
                return readString(member, "username", account.Username);
            return keyMatches(key, "uuid") ? readString(member, "uuid", account.UUID) : Status{};
        });
    if (failure)
        return *failure;
    return account;
}

domain::Expected<RepositoriesResponse> readRepositoriesResponse(std::string_view body) {
    return readPage<RepositoryObject>(body, readRepository);
}

domain::Expected<MergeRequestsResponse> readMergeRequestsResponse(std::string_view body) {
    return readPage<PullRequestObject>(body, readPullRequest);
}

domain::Expected<WorkspacesResponse> readWorkspacesResponse(std::string_view body) {
    return readPage<WorkspaceAccessObject>(body, readWorkspaceAccess);
}

} // namespace mirevale::git::bitbucket
