#include "bridge/RequestReader.hpp"

#include <gtest/gtest.h>

using mirevale::bridge::readAccountListRequest;
using mirevale::bridge::readAccountRequest;
using mirevale::domain::Account;

namespace {

struct ListCase {
    const char* name;
    std::string request;
    std::vector<Account> expected;
};

class ReadableListRequest : public testing::TestWithParam<ListCase> {};

TEST_P(ReadableListRequest, ReadsTheAccounts) {
    auto accounts = readAccountListRequest(GetParam().request);
    ASSERT_TRUE(accounts) << accounts.error().message();
    EXPECT_EQ(*accounts, GetParam().expected);
}

const Account full{"A1", "github", "me", "https://api.github.com", "t0ken"};

INSTANTIATE_TEST_SUITE_P(
    Reader, ReadableListRequest,
    testing::Values(
        ListCase{
            "listedKeys",
            R"({"accounts":[{"id":"A1","provider":"github","username":"me","url":"https://api.github.com","token":"t0ken"}]})",
            {full}},
        ListCase{
            "keysInCapitals",
            R"({"ACCOUNTS":[{"ID":"A1","PROVIDER":"github","UserName":"me","Url":"https://api.github.com","TOKEN":"t0ken"}]})",
            {full}},
        ListCase{"whiteSpaceAround", " \n\t{\"accounts\":[]}\r\n ", {}},
        ListCase{"unknownKeysIgnored",
                 R"({"x":[1,{"y":2}],"accounts":[{"id":"A1","extra":{"z":true}}]})",
                 {Account{"A1", "", "", "", ""}}},
        ListCase{"laterDuplicateWins",
                 R"({"accounts":[{"id":"first","ID":"second"}]})",
                 {Account{"second", "", "", "", ""}}},
        ListCase{"duplicateListReplaces",
                 R"({"accounts":[{"id":"a"},{"id":"b"}],"Accounts":[{"id":"c"}]})",
                 {Account{"c", "", "", "", ""}}},
        ListCase{"sameKeyTwiceReadInOrder",
                 R"({"accounts":[{"id":"a","token":"t","id":"b"}]})",
                 {Account{"b", "", "", "", "t"}}},
        ListCase{"surrogatePairDecoded",
                 R"({"accounts":[{"id":"\ud83d\ude00"}]})",
                 {Account{"\xF0\x9F\x98\x80", "", "", "", ""}}},
        ListCase{"firstValueOnlyWhiteSpaceAfter", "{\"accounts\":[]}\n", {}},
        ListCase{"nullListIsEmpty", R"({"accounts":null})", {}},
        ListCase{"missingListIsEmpty", R"({})", {}}, ListCase{"topLevelNullIsEmpty", "null", {}},
        ListCase{"nullMemberIsEmptyAccount", R"({"accounts":[null]})", {Account{}}},
        ListCase{"nullFieldIsEmpty",
                 R"({"accounts":[{"id":null,"token":"t"}]})",
                 {Account{"", "", "", "", "t"}}},
        ListCase{"escapesDecoded",
                 R"({"accounts":[{"id":"a\u0041\n\/"}]})",
                 {Account{"aA\n/", "", "", "", ""}}},
        // The sign-in name beside the five keys; an account without it signs in
        // with its user name, as every account did before.
        ListCase{
            "signInNameBesideTheFiveKeys",
            R"({"accounts":[{"id":"B1","provider":"bitbucket","username":"carl","url":"https://api.bitbucket.org/2.0","token":"ATATT","signInName":"carl@example.com"}]})",
            {Account{"B1", "bitbucket", "carl", "https://api.bitbucket.org/2.0", "ATATT",
                     "carl@example.com"}}},
        ListCase{
            "signInNameInAnyCase",
            R"({"accounts":[{"SIGNINNAME":"a@b.c"},{"signinname":"d@e.f","signInName":"g@h.i"}]})",
            {Account{"", "", "", "", "", "a@b.c"}, Account{"", "", "", "", "", "g@h.i"}}},
        // Beside them the UUID the account check reported, for the pull-request
        // listings of Bitbucket's workspaces.
        ListCase{
            "userUUIDBesideTheSixKeys",
            R"({"accounts":[{"id":"B1","provider":"bitbucket","username":"carl","url":"https://api.bitbucket.org/2.0","token":"ATATT","signInName":"carl@example.com","userUUID":"{c-1}"}]})",
            {Account{"B1", "bitbucket", "carl", "https://api.bitbucket.org/2.0", "ATATT",
                     "carl@example.com", "{c-1}"}}},
        ListCase{"userUUIDNullIsEmpty",
                 R"({"accounts":[{"id":"B1","UserUUID":null}]})",
                 {Account{"B1", "", "", "", ""}}},
        ListCase{"signInNameNullIsEmpty",
                 R"({"accounts":[{"id":"B1","signInName":null}]})",
                 {Account{"B1", "", "", "", ""}}},
        ListCase{"invalidUtf8BecomesReplacement",
                 "{\"accounts\":[{\"id\":\"a\xff\"}]}",
                 {Account{"a\xEF\xBF\xBD", "", "", "", ""}}}),
    [](const auto& info) { return info.param.name; });

struct BadCase {
    const char* name;
    std::string request;
    std::string message;
};

class UnreadableRequest : public testing::TestWithParam<BadCase> {};

TEST_P(UnreadableRequest, FailsWithADescriptionThatQuotesNothing) {
    auto accounts = readAccountListRequest(GetParam().request);
    ASSERT_FALSE(accounts);
    EXPECT_EQ(accounts.error().message(), GetParam().message);
    EXPECT_EQ(accounts.error().code(), 0);
    EXPECT_EQ(accounts.error().message().find("s3cret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, UnreadableRequest,
    testing::Values(
        BadCase{"empty", "", "json: unexpected end of input"},
        BadCase{"notJson", "s3cret", "json: syntax error at byte offset 1"},
        BadCase{"truncated", R"({"accounts":[{"token":"s3cret)", "json: unexpected end of input"},
        BadCase{"trailingValue", R"({"accounts":[]} {"token":"s3cret"})",
                "json: syntax error at byte offset 17"},
        BadCase{"nulAfterValue", std::string("{\"accounts\":[]}\0s3cret", 22),
                "json: syntax error at byte offset 16"},
        BadCase{"loneLowSurrogate", R"({"accounts":[{"id":"\udc00s3cret"}]})",
                "json: syntax error at byte offset 33"},
        BadCase{"loneHighSurrogate", R"({"accounts":[{"id":"\ud800s3cret"}]})",
                "json: syntax error at byte offset 21"},
        BadCase{"controlCharacterInText", "{\"accounts\":[{\"id\":\"s3\x01cret\"}]}",
                "json: syntax error at byte offset 23"},
        BadCase{"numberForId", R"({"accounts":[{"id":5,"token":"s3cret"}]})",
                R"(json: cannot read number into field "id" of type string)"},
        BadCase{"textForAccounts", R"({"accounts":"s3cret"})",
                R"(json: cannot read string into field "accounts" of type array)"},
        BadCase{"listAtTopLevel", R"([{"token":"s3cret"}])",
                R"(json: cannot read array into field "request" of type object)"},
        BadCase{"wrongTypeAfterGoodOnes", R"({"accounts":[{"id":"a"},{"token":["s3cret"]}]})",
                R"(json: cannot read array into field "token" of type string)"},
        BadCase{"numberForSignInName", R"({"accounts":[{"signInName":7,"token":"s3cret"}]})",
                R"(json: cannot read number into field "signInName" of type string)"},
        BadCase{"numberForUserUUID", R"({"accounts":[{"userUUID":7,"token":"s3cret"}]})",
                R"(json: cannot read number into field "userUUID" of type string)"},
        BadCase{"absurdNesting", std::string(100000, '['), "json: nesting deeper than 256 levels"}),
    [](const auto& info) { return info.param.name; });

TEST(Reader, ReadsTheSingleAccountRequest) {
    auto account = readAccountRequest(
        R"({"Account":{"id":"A1","provider":"github","username":"me","url":"https://api.github.com","token":"t0ken"}})");
    ASSERT_TRUE(account);
    EXPECT_EQ(*account, full);
}

TEST(Reader, ReadsTheSingleAccountRequestWithAndWithoutTheSignInName) {
    auto fiveKeys = readAccountRequest(
        R"({"account":{"id":"B1","provider":"bitbucket","username":"carl","url":"https://api.bitbucket.org/2.0","token":"app-pw"}})");
    ASSERT_TRUE(fiveKeys);
    EXPECT_EQ(*fiveKeys,
              (Account{"B1", "bitbucket", "carl", "https://api.bitbucket.org/2.0", "app-pw"}));
    EXPECT_TRUE(fiveKeys->SignInName.empty());
    auto sixKeys = readAccountRequest(
        R"({"account":{"id":"B1","provider":"bitbucket","username":"","url":"https://api.bitbucket.org/2.0","token":"ATATT","signInName":"carl@example.com"}})");
    ASSERT_TRUE(sixKeys);
    EXPECT_EQ(*sixKeys, (Account{"B1", "bitbucket", "", "https://api.bitbucket.org/2.0", "ATATT",
                                 "carl@example.com"}));
}

TEST(Reader, MergesTheMembersOfARepeatedAccountKey) {
    auto account = readAccountRequest(R"({"account":{"id":"A1"},"account":{"token":"t0ken"}})");
    ASSERT_TRUE(account);
    EXPECT_EQ(*account, (Account{"A1", "", "", "", "t0ken"}));
}

TEST(Reader, ReadsNestingUpToTheLimit) {
    const std::string deep = std::string(255, '[') + std::string(255, ']');
    auto accounts = readAccountListRequest(R"({"x":)" + deep + R"(,"accounts":[]})");
    ASSERT_TRUE(accounts) << accounts.error().message();
    auto tooDeep = readAccountListRequest(R"({"x":[)" + deep + R"(]})");
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.error().message(), "json: nesting deeper than 256 levels");
}

TEST(Reader, ReadsAMissingOrNullAccountAsEmpty) {
    for (const char* request : {"{}", R"({"account":null})", "null"}) {
        auto account = readAccountRequest(request);
        ASSERT_TRUE(account) << request;
        EXPECT_EQ(*account, Account{}) << request;
    }
}

TEST(Reader, RefusesAnAccountOfTheWrongKind) {
    auto account = readAccountRequest(R"({"account":[]})");
    ASSERT_FALSE(account);
    EXPECT_EQ(account.error().message(),
              R"(json: cannot read array into field "account" of type object)");
}

} // namespace
