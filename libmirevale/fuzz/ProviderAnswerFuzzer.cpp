// Feeds arbitrary bytes to every provider answer reader, then writes what was
// read as an answer and requires that answer to be one JSON object.
#include "bridge/Response.hpp"
#include "domain/Base64.hpp"
#include "git/GraphQLClient.hpp"
#include "git/bitbucket/Responses.hpp"
#include "git/github/Responses.hpp"
#include "git/gitlab/Responses.hpp"

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace {

using namespace mirevale;

std::vector<domain::Repository> items;

void add(std::string_view id, std::string_view name, std::string_view url) {
    items.push_back(
        {domain::itemID("ACCOUNT", id), "ACCOUNT", std::string(name), std::string(url)});
}

// The answer the library would give for what was read: the items, or the error.
void requireValidAnswer(const domain::Status& failure) {
    bridge::JsonWriter writer;
    writer.beginObject().key("errors");
    bridge::writeErrors(writer, bridge::BuildResponseErrors(failure));
    writer.key("data").beginObject().key("repositories");
    bridge::writeRepositories(writer, items);
    writer.endObject().endObject();
    const auto parsed = nlohmann::json::parse(writer.take(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        std::abort();
    items.clear();
}

template <class Answer, class Read, class Collect>
void readGraphQL(std::string_view body, Read read, Collect collect) {
    Answer answer;
    const auto failure =
        git::parseGraphQLBody(body, [&](const bridge::Json& data) { return read(data, answer); });
    if (!failure)
        collect(answer);
    requireValidAnswer(failure);
}

template <class Answer, class Collect>
void readREST(domain::Expected<Answer> answer, Collect collect) {
    if (answer)
        collect(*answer);
    requireValidAnswer(answer ? domain::Status{} : domain::Status{answer.error()});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    namespace github = git::github;
    namespace gitlab = git::gitlab;
    namespace bitbucket = git::bitbucket;

    readGraphQL<github::accountResponseBody>(
        body, github::readAccountResponseBody,
        [](const auto& a) { add("", a.Data.Viewer.Login, ""); });
    readGraphQL<github::repositoriesResponse>(body, github::readRepositoriesResponse,
                                              [](const auto& page) {
                                                  for (const auto& node : page.Nodes)
                                                      add(node.ID, node.NameWithOwner, node.URL);
                                              });
    readGraphQL<github::mergeRequestsResponse>(
        body, github::readMergeRequestsResponse, [](const auto& page) {
            for (const auto& node : page.Nodes)
                add(node.ID, node.Title, node.HeadRepository.NameWithOwner);
        });
    const auto readGitLab = [](const bridge::Json& json, auto& out) {
        return gitlab::readData(json, out);
    };
    readGraphQL<gitlab::AccountResponseBody>(body, readGitLab, [](const auto&) {});
    readGraphQL<gitlab::RepositoriesResponse>(body, readGitLab, [](const auto& page) {
        for (const auto& node : page.projects.nodes)
            add(node.id, node.nameWithNamespace, node.webUrl);
    });
    readGraphQL<gitlab::MergeRequestsResponse>(body, readGitLab, [](const auto& answer) {
        if (answer.currentUser)
            for (const auto& node : answer.currentUser->reviewRequestedMergeRequests.nodes)
                add(node.id, node.title, node.project.nameWithNamespace);
    });
    readREST(bitbucket::readAccountResponse(body), [](const auto& a) { add("", a.Username, ""); });
    readREST(bitbucket::readRepositoriesResponse(body), [](const auto& page) {
        for (const auto& value : page.Values)
            add(value.UUID, value.FullName, value.HTMLHref);
    });
    readREST(bitbucket::readMergeRequestsResponse(body), [](const auto& page) {
        for (const auto& value : page.Values)
            add(value.DestinationRepositoryUUID + "-" + std::to_string(value.ID), value.Title,
                value.HTMLHref);
    });
    return 0;
}
