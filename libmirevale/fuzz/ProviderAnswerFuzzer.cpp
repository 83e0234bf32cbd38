// Feeds arbitrary bytes to every provider answer reader, then writes what was
// read as the library would answer it and requires that answer to be one JSON
// object.
#include "bridge/ListAnswer.hpp"
#include "bridge/ListWriter.hpp"
#include "bridge/Response.hpp"
#include "git/GraphQLClient.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/bitbucket/Responses.hpp"
#include "git/github/Client.hpp"
#include "git/github/Responses.hpp"
#include "git/gitlab/Client.hpp"

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

using namespace mirevale;

const domain::Account FuzzedAccount{
    .ID = "ACCOUNT", .Provider = "fuzz", .Username = "user", .URL = "https://h/", .Token = "token"};

void requireObject(std::string_view answer) {
    const auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        std::abort();
}

// The answer to a listing whose one page is `body`: its items written and
// joined as a call joins them, or the reader's error.
template <class Item, class Read>
void answerPage(std::string_view body, Read read,
                typename bridge::ListWriter<Item>::WriteItem writeItem) {
    bridge::ListAnswer answer("items");
    auto page = read(body, FuzzedAccount);
    domain::Status failure;
    if (page) {
        bridge::ListWriter<Item> writer(writeItem);
        bool firstPage = true;
        static_cast<void>(std::move(*page).handTo(writer, firstPage));
        answer.addList(writer.finish());
    } else {
        failure = page.error();
    }
    requireObject(answer.finish(failure).get());
}

// The answer to an account check: the account with the user name read, or the error.
void answerAccount(const domain::Status& failure, std::string username) {
    if (failure) {
        requireObject(bridge::BuildErrorResponse(*failure));
        return;
    }
    domain::Account confirmed = FuzzedAccount;
    confirmed.Username = std::move(username);
    json::JsonWriter writer;
    writer.beginObject().key("errors").null().key("data").beginObject().key("account");
    bridge::writeAccount(writer, confirmed);
    writer.endObject().endObject();
    requireObject(writer.take());
}

template <class Answer, class Read>
domain::Status readGraphQL(std::string_view body, Read read, Answer& answer) {
    return git::parseGraphQLBody(body, [&](const json::Json& data) { return read(data, answer); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    namespace github = git::github;
    namespace gitlab = git::gitlab;
    namespace bitbucket = git::bitbucket;
    using domain::MergeRequest;
    using domain::Repository;

    answerPage<Repository>(body, github::readRepositoriesPage, bridge::writeRepository);
    answerPage<MergeRequest>(body, github::readPullRequestsPage, bridge::writeMergeRequest);
    answerPage<Repository>(body, gitlab::readProjectsPage, bridge::writeRepository);
    answerPage<MergeRequest>(body, gitlab::readMergeRequestsPage, bridge::writeMergeRequest);
    answerPage<Repository>(body, bitbucket::readRepositoriesPage, bridge::writeRepository);
    answerPage<MergeRequest>(body, bitbucket::readPullRequestsPage, bridge::writeMergeRequest);

    github::accountResponseBody gitHubAccount;
    const auto gitHubFailure = readGraphQL(body, github::readAccountResponseBody, gitHubAccount);
    answerAccount(gitHubFailure, gitHubAccount.Data.Viewer.Login);

    gitlab::AccountResponseBody gitLabAccount;
    const auto readGitLab = [](const json::Json& json, auto& out) {
        return gitlab::readData(json, out);
    };
    answerAccount(readGraphQL(body, readGitLab, gitLabAccount), "");

    const auto bitbucketAccount = bitbucket::readAccountResponse(body);
    answerAccount(bitbucketAccount ? domain::Status{} : domain::Status{bitbucketAccount.error()},
                  bitbucketAccount ? bitbucketAccount->Username : "");
    // The slugs go into request paths, never into an answer: reading is all.
    (void)bitbucket::readWorkspacesResponse(body);
    return 0;
}
