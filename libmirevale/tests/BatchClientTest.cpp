#include "git/BatchClient.hpp"

#include "domain/Error.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace mirevale;
using domain::Account;
using domain::Error;
using domain::Expected;
using domain::MergeRequest;
using domain::Repository;

namespace {

// Answers by the account's username: "fail:<text>" fails, "slow" waits first,
// anything else gives one item named after the account.
class ScriptedClient final : public git::Client {
public:
    Expected<Account> FetchAccount(Account account) const override {
        if (auto failure = scriptedFailure(account))
            return *failure;
        account.Username = "confirmed-" + account.Username;
        return account;
    }
    Expected<std::vector<MergeRequest>> FetchMergeRequests(Account account) const override {
        if (auto failure = scriptedFailure(account))
            return *failure;
        return std::vector<MergeRequest>{{"mr-" + account.ID, account.ID, "n", "u", "r", true}};
    }
    Expected<std::vector<Repository>> FetchRepositories(Account account) const override {
        if (auto failure = scriptedFailure(account))
            return *failure;
        return std::vector<Repository>{{"r1-" + account.ID, account.ID, "n", "u"},
                                       {"r2-" + account.ID, account.ID, "n", "u"}};
    }

private:
    static domain::Status scriptedFailure(const Account& account) {
        if (account.Username == "slow")
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (account.Username == "unauthorized")
            return domain::ErrUnauthorized();
        if (account.Username.rfind("fail:", 0) == 0)
            return Error(account.Username.substr(5));
        return {};
    }
};

git::BatchClient makeClient() {
    git::BatchClient::ClientTable table;
    table.emplace("github", std::make_shared<ScriptedClient>());
    return git::BatchClient(std::move(table));
}

Account account(std::string id, std::string username, std::string provider = "github") {
    return Account{std::move(id), std::move(provider), std::move(username), "https://h", "tok"};
}

TEST(BatchClient, EmptyAccountListGivesNothing) {
    const auto result = makeClient().FetchRepositories({});
    EXPECT_TRUE(result.items.empty());
    EXPECT_FALSE(result.error);
}

TEST(BatchClient, KeepsTheItemsOfTheAccountsThatWorked) {
    const auto result = makeClient().FetchRepositories(
        {account("A", "a"), account("B", "fail:boom"), account("C", "c")});
    ASSERT_EQ(result.items.size(), 4u);
    ASSERT_TRUE(result.error);
    ASSERT_EQ(result.error->causes().size(), 1u);
    const Error& member = result.error->causes()[0];
    EXPECT_EQ(member.message(), "fetch repositories: boom");
    EXPECT_EQ(member.accountID(), "B");
    EXPECT_EQ(member.code(), 0);
}

TEST(BatchClient, ItemsOfOneAccountStayTogetherInArrivalOrder) {
    const auto result =
        makeClient().FetchRepositories({account("SLOW", "slow"), account("FAST", "f")});
    ASSERT_EQ(result.items.size(), 4u);
    EXPECT_EQ(result.items[0].ID, "r1-FAST");
    EXPECT_EQ(result.items[1].ID, "r2-FAST");
    EXPECT_EQ(result.items[2].ID, "r1-SLOW");
    EXPECT_EQ(result.items[3].ID, "r2-SLOW");
}

TEST(BatchClient, RunsAccountsInParallel) {
    std::vector<Account> accounts;
    for (int i = 0; i < 20; ++i)
        accounts.push_back(account("S" + std::to_string(i), "slow"));
    const auto started = std::chrono::steady_clock::now();
    const auto result = makeClient().FetchMergeRequests(accounts);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.items.size(), 20u);
    // Sequential work would take 3 s; only a grossly serial run fails this.
    EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST(BatchClient, SameAccountTwiceIsFetchedTwice) {
    const auto result = makeClient().FetchMergeRequests({account("A", "a"), account("A", "a")});
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0], result.items[1]);
}

TEST(BatchClient, EveryAccountFailingGivesOneMemberEach) {
    const auto result = makeClient().FetchMergeRequests(
        {account("A", "unauthorized"), account("B", "x", "GitHub"), account("C", "fail:c")});
    EXPECT_TRUE(result.items.empty());
    ASSERT_TRUE(result.error);
    ASSERT_EQ(result.error->causes().size(), 3u);
    std::map<std::string, std::pair<std::string, int>> byAccount;
    for (const Error& member : result.error->causes())
        byAccount[member.accountID()] = {member.message(), member.code()};
    EXPECT_EQ(byAccount["A"],
              std::make_pair(std::string("fetch merge requests: unauthorized"), 101));
    EXPECT_EQ(byAccount["B"],
              std::make_pair(std::string(R"(unknown account provider "GitHub")"), 0));
    EXPECT_EQ(byAccount["C"], std::make_pair(std::string("fetch merge requests: c"), 0));
}

TEST(BatchClient, AccountCheckConfirmsOrWrapsTheFailure) {
    const auto client = makeClient();
    auto confirmed = client.FetchAccount(account("A", "me"));
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->Username, "confirmed-me");

    auto refused = client.FetchAccount(account("A", "unauthorized"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), R"(fetch "github" account: unauthorized)");
    EXPECT_EQ(refused.error().code(), 101);
    EXPECT_EQ(refused.error().accountID(), "A");

    auto unknown = client.FetchAccount(account("A", "me", "gitea"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), R"(unknown account provider "gitea")");
    EXPECT_EQ(unknown.error().accountID(), "");
}

} // namespace
