#include "bridge/Response.hpp"

#include "bridge/ListAnswer.hpp"
#include "domain/Base64.hpp"
#include "git/ClientError.hpp"

#include <gtest/gtest.h>

using namespace mirevale;
using domain::Error;

namespace {

TEST(Response, FindsCodeAndAccountThroughTheChain) {
    domain::Account account{"ACC", "github", "", "", "secret"};
    const Error cause = domain::wrapFront(domain::ErrInvalidURL(), "missing host");
    const Error error = domain::withContext("fetch repositories", git::ClientError(account, cause));
    const auto objects = bridge::BuildResponseErrors(error);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0],
              (bridge::ResponseError{"fetch repositories: invalid url: missing host", 103, "ACC"}));
}

TEST(Response, GivesOneObjectPerJoinedMemberInOrder) {
    const Error joined = Error::joined({
        git::ClientError({.ID = "B"}, domain::ErrUnauthorized()),
        git::ClientError({.ID = "A"}, Error("boom")),
    });
    const auto objects = bridge::BuildResponseErrors(joined);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], (bridge::ResponseError{"unauthorized", 101, "B"}));
    EXPECT_EQ(objects[1], (bridge::ResponseError{"boom", 0, "A"}));
}

TEST(Response, WritesTheErrorOnlyAnswer) {
    EXPECT_EQ(
        bridge::BuildErrorResponse(Error("bad <request> & more")),
        R"({"errors":[{"message":"bad \u003crequest\u003e \u0026 more","code":0,"accountID":""}]})");
}

TEST(Response, WritesItemsWithEveryKeyInOrder) {
    json::JsonWriter writer;
    bridge::writeMergeRequests(writer, {{"id1", "acc", "Fix & test", "https://h/x", "o/r", true},
                                        {"id2", "acc", "", "", "", false}});
    EXPECT_EQ(
        writer.take(),
        R"([{"id":"id1","accountID":"acc","name":"Fix \u0026 test","url":"https://h/x","repositoryName":"o/r","isOwner":true},)"
        R"({"id":"id2","accountID":"acc","name":"","url":"","repositoryName":"","isOwner":false}])");
    bridge::writeRepositories(writer, {});
    EXPECT_EQ(writer.take(), "null");
}

TEST(Response, ItemIdIsBase64OfAccountAndProviderId) {
    EXPECT_EQ(domain::itemID("A", "B"), "QS1C");
    // Ids of every length decode to the joined text, however they are built.
    for (const std::size_t length : {0u, 200u, 254u, 255u, 256u, 300u}) {
        const std::string providerID(length, 'p');
        EXPECT_EQ(domain::base64Decode(domain::itemID("acc", providerID)), "acc-" + providerID)
            << length;
    }
    EXPECT_EQ(domain::base64Encode(""), "");
    EXPECT_EQ(domain::base64Encode("f"), "Zg==");
    EXPECT_EQ(domain::base64Encode("fo"), "Zm8=");
    EXPECT_EQ(domain::base64Encode("\xff\xfe\xfd"), "//79");
    EXPECT_EQ(domain::base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(domain::base64Encode("fooba"), "Zm9vYmE=");
    EXPECT_EQ(domain::base64Encode("foob"), "Zm9vYg==");
    EXPECT_EQ(domain::base64Decode(domain::base64Encode(std::string("\x00\x80-x", 4))),
              std::string("\x00\x80-x", 4));
}

} // namespace

namespace {

std::string finished(bridge::ListAnswer& answer, const domain::Status& error = {}) {
    const json::MallocText text = answer.finish(error);
    return text ? std::string(text.get()) : std::string();
}

TEST(ListAnswer, JoinsTheListsInOrderOfArrival) {
    bridge::ListAnswer answer("repositories");
    answer.addList(json::TextBuffer(R"([{"id":"a"},{"id":"b"}])"));
    answer.addList(json::TextBuffer());
    answer.addList(json::TextBuffer("[]"));
    answer.addList(json::TextBuffer(R"([{"id":"c"}])"));
    EXPECT_EQ(finished(answer),
              R"({"errors":null,"data":{"repositories":[{"id":"a"},{"id":"b"},{"id":"c"}]}})");
}

TEST(ListAnswer, SaysNullWithoutAnyItem) {
    bridge::ListAnswer none("mergeRequests");
    none.addList(json::TextBuffer("[]"));
    EXPECT_EQ(finished(none), R"({"errors":null,"data":{"mergeRequests":null}})");
}

TEST(ListAnswer, PutsTheErrorsBeforeItemsOfAnySize) {
    const domain::Status failure =
        domain::Error::joined({domain::Error::forAccount("A", domain::Error("first <failure>")),
                               domain::Error("second")});
    const std::string errors =
        R"({"errors":[{"message":"first \u003cfailure\u003e","code":0,"accountID":"A"},)"
        R"({"message":"second","code":0,"accountID":""}],"data":{"repositories":)";
    for (const std::size_t lists : {1u, 5000u}) {
        bridge::ListAnswer answer("repositories");
        std::string items;
        for (std::size_t i = 0; i < lists; ++i) {
            const std::string item = R"({"id":")" + std::to_string(i) + R"("})";
            answer.addList(json::TextBuffer("[" + item + "]"));
            items += (i == 0 ? "[" : ",") + item;
        }
        EXPECT_EQ(finished(answer, failure), errors + items + "]}}") << lists;
    }
    bridge::ListAnswer empty("repositories");
    EXPECT_EQ(finished(empty, failure), errors + "null}}");
}

} // namespace
