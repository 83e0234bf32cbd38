#include "git/GraphQLClient.hpp"

#include "git/BaseURL.hpp"
#include "json/JsonWriter.hpp"

namespace mirevale::git {

using domain::Error;
using domain::Expected;
using domain::Status;
using json::Json;

namespace {

// A listing that goes on longer than this is taken to be a provider looping.
constexpr int MaxPages = 1000;

// The error entries are read for their kinds even though only the first
// message is used: an entry of the wrong shape makes the whole answer unreadable.
Status readErrorEntry(const Json& entry, std::string& message) {
    return json::readObject(
        entry, "errors", [&](std::string_view key, const Json& value) -> Status {
            if (json::keyMatches(key, "message"))
                return json::readString(value, "message", message);
            if (json::keyMatches(key, "type")) {
                std::string type;
                return json::readString(value, "type", type);
            }
            if (json::keyMatches(key, "path"))
                return json::readArray(value, "path", [](const Json& element) {
                    std::string segment;
                    return json::readString(element, "path", segment);
                });
            if (json::keyMatches(key, "locations"))
                return json::readArray(value, "locations", [](const Json& location) {
                    return json::readObject(
                        location, "locations",
                        [](std::string_view name, const Json& number) -> Status {
                            std::int64_t ignored = 0;
                            if (json::keyMatches(name, "line"))
                                return json::readInt(number, "line", ignored);
                            if (json::keyMatches(name, "column"))
                                return json::readInt(number, "column", ignored);
                            return {};
                        });
                });
            return {};
        });
}

} // namespace

std::string buildGraphQLPayload(std::string_view query, const std::optional<Variables>& variables) {
    json::JsonWriter writer;
    writer.beginObject().key("query").string(query).key("variables");
    if (!variables) {
        writer.null();
    } else {
        writer.beginObject();
        for (const auto& [name, value] : *variables) {
            writer.key(name);
            if (value)
                writer.string(*value);
            else
                writer.null();
        }
        writer.endObject();
    }
    writer.endObject();
    return writer.take();
}

Status parseGraphQLBody(std::string_view body,
                        const std::function<Status(const Json& data)>& readData) {
    auto document = json::readJson(body, json::JsonInput::FirstValue);
    if (!document)
        return document.error();
    std::optional<std::string> firstMessage;
    Json data;
    const Status failure = json::readObject(
        *document, "answer", [&](std::string_view key, const Json& value) -> Status {
            if (json::keyMatches(key, "data")) {
                data = value;
                return {};
            }
            if (!json::keyMatches(key, "errors"))
                return {};
            firstMessage.reset();
            return json::readArray(value, "errors", [&](const Json& entry) -> Status {
                std::string message;
                auto entryFailure = readErrorEntry(entry, message);
                if (!firstMessage)
                    firstMessage = std::move(message);
                return entryFailure;
            });
        });
    if (failure)
        return failure;
    if (auto dataFailure = readData(data))
        return dataFailure;
    if (firstMessage)
        return Error(std::move(*firstMessage));
    return {};
}

GraphQLClient::GraphQLClient(std::shared_ptr<const HttpClient> client)
    : client_(std::move(client)) {}

Expected<std::string> GraphQLClient::getURL(const domain::Account& account) const {
    auto base = BaseURL::parse(account.URL);
    if (!base)
        return base.error();
    return base->joined("graphql").toString();
}

Expected<HttpRequest> GraphQLClient::newRequest(const domain::Account& account,
                                                std::string_view query,
                                                const std::optional<Variables>& variables) const {
    auto url = getURL(account);
    if (!url)
        return url.error();
    return HttpRequest{.method = "POST",
                       .url = std::move(*url),
                       .headers = {{"Content-Type", "application/json"},
                                   {"Accept", "application/json; charset=utf-8"},
                                   {"Authorization", "Bearer " + account.Token}},
                       .body = buildGraphQLPayload(query, variables)};
}

Status GraphQLClient::doRequest(const HttpRequest& request, const HandleFunc& handle) const {
    return git::doRequest(*client_, request, handle);
}

Status GraphQLClient::doPaginatedRequests(const domain::Account& account, std::string_view query,
                                          const Deadline& deadline,
                                          const HandleFn& handlePage) const {
    std::optional<std::string> endCursor;
    bool hasNextPage = true;
    for (int page = 0; hasNextPage; ++page) {
        if (page == MaxPages)
            return Error("listing stopped after " + std::to_string(MaxPages) + " pages");
        auto request = newRequest(account, query, Variables{{"afterCursor", endCursor}});
        if (!request)
            return request.error();
        request->deadline = deadline;
        auto failure = doRequest(*request, [&](Expected<HttpResponse> answer) -> Status {
            if (!answer)
                return answer.error();
            auto pageInfo = handlePage(*answer);
            if (!pageInfo)
                return pageInfo.error();
            // A next page must start somewhere new, or the listing would
            // ask for the same page for ever.
            if (pageInfo->hasNextPage && (!pageInfo->endCursor || pageInfo->endCursor == endCursor))
                return Error(
                    "listing stopped: the provider reported a next page without a new cursor");
            hasNextPage = pageInfo->hasNextPage;
            endCursor = std::move(pageInfo->endCursor);
            return {};
        });
        if (failure)
            return failure;
    }
    return {};
}

} // namespace mirevale::git
