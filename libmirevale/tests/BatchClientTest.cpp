#include "git/BatchClient.hpp"

#include "domain/Error.hpp"
#include "git/ItemCollector.hpp"
#include "mergerequests/Handler.hpp"
#include "repositories/Handler.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

using namespace mirevale;
using domain::Account;
using domain::Error;
using domain::MergeRequest;
using domain::Repository;

namespace {

// Answers by the account's username: "fail:<text>" fails, "late-fail:<text>"
// fails after handing over its first page, "slow" waits until the test lets
// it go, "together:<n>" waits until n fetches are under way at once,
// "overdue" waits out the deadline its sink gives and fails with the
// deadline's error as a request would, "deadline" fails with that error at
// once, anything else gives items named after the account (repositories in
// two pages).
class ScriptedClient final : public git::Client {
public:
    domain::Expected<Account> FetchAccount(Account account) const override {
        if (auto failure = scriptedFailure(account))
            return *failure;
        account.Username = "confirmed-" + account.Username;
        return account;
    }
    domain::Status ListMergeRequests(const Account& account,
                                     git::ItemSink<MergeRequest>& sink) const override {
        if (auto failure = scriptedFailure(account))
            return failure;
        sink.reserve(1);
        sink.add({{"mr-" + account.ID, account.ID, "n", "u", "r", true}});
        return {};
    }
    domain::Status ListRepositories(const Account& account,
                                    git::ItemSink<Repository>& sink) const override {
        if (account.Username.rfind("late-fail:", 0) == 0) {
            sink.add({{"r1-" + account.ID, account.ID, "n", "u"}});
            return Error(account.Username.substr(10));
        }
        if (account.Username == "overdue" || account.Username == "deadline") {
            const git::Deadline deadline = sink.deadline();
            if (!deadline.isSet())
                return Error("no deadline");
            if (account.Username == "overdue")
                std::this_thread::sleep_until(*deadline.at());
            return deadline.error();
        }
        if (account.Username == "endless") {
            // Pages of 64 KiB for as long as the sink takes them.
            for (int page = 0; page < 100'000; ++page) {
                if (auto refused = sink.add({{"r-" + std::to_string(page), account.ID,
                                              std::string(64 << 10, 'x'), "u"}}))
                    return refused;
            }
            return Error("the listing was never stopped");
        }
        if (auto failure = scriptedFailure(account))
            return failure;
        sink.add({{"r1-" + account.ID, account.ID, "n", "u"}});
        sink.add({{"r2-" + account.ID, account.ID, "n", "u"}});
        return {};
    }

    // The most fetches that were under way at the same time.
    int mostAtOnce() const {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }

    void letSlowGo() const {
        std::lock_guard lock(mutex_);
        slowMayGo_ = true;
        changed_.notify_all();
    }

private:
    domain::Status scriptedFailure(const Account& account) const {
        if (account.Username == "slow")
            waitUntilLetGo();
        if (account.Username.rfind("together:", 0) == 0)
            waitUntilUnderWayAtOnce(std::stoi(account.Username.substr(9)));
        if (account.Username == "unauthorized")
            return domain::ErrUnauthorized();
        if (account.Username.rfind("fail:", 0) == 0)
            return Error(account.Username.substr(5));
        return {};
    }

    // Waits for events, not for time; the bounds only keep a broken run from hanging.
    void waitUntilLetGo() const {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return slowMayGo_; });
    }

    void waitUntilUnderWayAtOnce(int count) const {
        std::unique_lock lock(mutex_);
        ++underWay_;
        ++arrived_;
        mostAtOnce_ = std::max(mostAtOnce_, underWay_);
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(60),
                               [&] { return arrived_ >= count || gaveUp_; }))
            gaveUp_ = true; // serial workers: the others need not wait as well
        --underWay_;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool slowMayGo_ = false;
    mutable int underWay_ = 0;
    mutable int arrived_ = 0;
    mutable int mostAtOnce_ = 0;
    mutable bool gaveUp_ = false;
};

git::BatchClient
makeClient(std::shared_ptr<const ScriptedClient> client = std::make_shared<ScriptedClient>(),
           git::ListingLimits limits = {}) {
    git::BatchClient::ClientTable table;
    table.emplace("github", std::move(client));
    return git::BatchClient(std::move(table), limits);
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

// The slow account goes on only once the fast one's items were collected.
TEST(BatchClient, ItemsOfOneAccountStayTogetherInArrivalOrder) {
    const auto client = std::make_shared<ScriptedClient>();
    std::vector<Repository> items;
    const auto error = makeClient(client).FetchRepositories<std::vector<Repository>>(
        {account("SLOW", "slow"), account("FAST", "f")},
        [] { return std::make_unique<git::ItemCollector<Repository>>(); },
        [&](std::vector<Repository>&& part) {
            items.insert(items.end(), part.begin(), part.end());
            client->letSlowGo();
        });
    EXPECT_FALSE(error);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].ID, "r1-FAST");
    EXPECT_EQ(items[1].ID, "r2-FAST");
    EXPECT_EQ(items[2].ID, "r1-SLOW");
    EXPECT_EQ(items[3].ID, "r2-SLOW");
}

struct ParallelCase {
    const char* name;
    std::size_t bound; // accounts a call lists at once
    int accounts;
    int expectedAtOnce;
};

class Parallel : public ::testing::TestWithParam<ParallelCase> {};

// Accounts run side by side up to the bound, workers starting one another,
// and each is fetched once.
TEST_P(Parallel, RunsAccountsSideBySideUpToTheBound) {
    const ParallelCase& row = GetParam();
    std::vector<Account> accounts;
    for (int i = 0; i < row.accounts; ++i)
        accounts.push_back(
            account("S" + std::to_string(i), "together:" + std::to_string(row.expectedAtOnce)));
    const auto client = std::make_shared<ScriptedClient>();
    const auto result =
        makeClient(client, {.parallelAccounts = row.bound}).FetchMergeRequests(accounts);
    EXPECT_FALSE(result.error);
    std::multiset<std::string> ids;
    for (const auto& item : result.items)
        ids.insert(item.AccountID);
    ASSERT_EQ(ids.size(), accounts.size());
    for (const auto& each : accounts)
        EXPECT_EQ(ids.count(each.ID), 1u) << each.ID;
    EXPECT_EQ(client->mostAtOnce(), row.expectedAtOnce);
}

INSTANTIATE_TEST_SUITE_P(BatchClient, Parallel,
                         ::testing::Values(ParallelCase{"AllAtOnceUnderTheBound",
                                                        git::MaxParallelAccounts, 20, 20},
                                           ParallelCase{"FourAtOnceAboveIt", 4, 37, 4},
                                           ParallelCase{"OneAtATime", 1, 5, 1}),
                         [](const auto& info) { return info.param.name; });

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

std::string answerText(const json::MallocText& answer) {
    return answer ? std::string(answer.get()) : std::string();
}

// The answer joins the lists each account's worker wrote: every item once,
// one account's items together, and the failures beside them.
TEST(BatchClient, AnswerJoinsTheListsOfTheAccountsThatWorked) {
    // One account at a time: they arrive in the request's order.
    const auto client = makeClient(std::make_shared<ScriptedClient>(), {.parallelAccounts = 1});
    const repositories::Handler handler(client);
    const auto answer = nlohmann::json::parse(
        answerText(handler.Get(R"({"accounts":[{"id":"A","provider":"github","username":"a"},)"
                               R"({"id":"B","provider":"github","username":"fail:no"},)"
                               R"({"id":"C","provider":"github","username":"c"}]})")));
    ASSERT_EQ(answer["errors"].size(), 1u);
    EXPECT_EQ(answer["errors"][0]["accountID"], "B");
    const auto& items = answer["data"]["repositories"];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]["id"], "r1-A");
    EXPECT_EQ(items[1]["id"], "r2-A");
    EXPECT_EQ(items[2]["id"], "r1-C");
    EXPECT_EQ(items[3]["id"], "r2-C");
    EXPECT_EQ(items[3]["accountID"], "C");
}

// A listing is whole or nothing: a page handed over before a later page failed
// is in no answer.
TEST(BatchClient, AccountThatFailsAfterAPageGivesNoItem) {
    const std::vector<Account> accounts{account("A", "late-fail:cut"), account("B", "b")};
    const auto client = makeClient();
    const auto result = client.FetchRepositories(accounts);
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].AccountID, "B");
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->causes().at(0).message(), "fetch repositories: cut");

    const repositories::Handler handler(client);
    const auto answer = nlohmann::json::parse(answerText(
        handler.Get(R"({"accounts":[{"id":"A","provider":"github","username":)"
                    R"("late-fail:cut"},{"id":"B","provider":"github","username":"b"}]})")));
    EXPECT_EQ(answer["data"]["repositories"],
              nlohmann::json::parse(R"([{"id":"r1-B","accountID":"B","name":"n","url":"u"},)"
                                    R"({"id":"r2-B","accountID":"B","name":"n","url":"u"}])"));
    EXPECT_EQ(answer["errors"][0]["accountID"], "A");
}

struct LimitCase {
    const char* name;
    git::ListingLimits limits;
    const char* username;
    const char* message;
};

class Limit : public ::testing::TestWithParam<LimitCase> {};

// A listing past what it may hold, or past its time, fails its account alone
// and the others' items arrive. The real cap is cheap to reach here, with no
// server and no time-out in the way.
TEST_P(Limit, AListingPastItFailsItsAccountAlone) {
    const LimitCase& row = GetParam();
    const auto result = makeClient(std::make_shared<ScriptedClient>(), row.limits)
                            .FetchRepositories({account("A", row.username), account("B", "b")});
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].AccountID, "B");
    EXPECT_EQ(result.items[1].AccountID, "B");
    ASSERT_TRUE(result.error);
    ASSERT_EQ(result.error->causes().size(), 1u);
    EXPECT_EQ(result.error->causes()[0].message(), row.message);
    EXPECT_EQ(result.error->causes()[0].accountID(), "A");
    EXPECT_EQ(result.error->causes()[0].code(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BatchClient, Limit,
    ::testing::Values(
        LimitCase{"SizeSetByTheTest",
                  {.maxBytes = std::size_t(1) << 20},
                  "endless",
                  "fetch repositories: listing stopped after 1 MiB of items"},
        LimitCase{
            "RealSize", {}, "endless", "fetch repositories: listing stopped after 32 MiB of items"},
        LimitCase{"TimeSetByTheTest",
                  {.maxTime = std::chrono::milliseconds(50)},
                  "overdue",
                  "fetch repositories: listing stopped after 50 ms"},
        LimitCase{
            "RealTime", {}, "deadline", "fetch repositories: listing stopped after 10 minutes"}),
    [](const auto& info) { return info.param.name; });

TEST(BatchClient, AnswerWithoutAnyItemSaysNull) {
    const auto client = makeClient();
    const mergerequests::Handler handler(client);
    EXPECT_EQ(answerText(handler.Get(R"({"accounts":[{"id":"B","username":"fail:x"}]})")),
              R"({"errors":[{"message":"unknown account provider \"\"","code":0,"accountID":"B"}],)"
              R"("data":{"mergeRequests":null}})");
    EXPECT_EQ(answerText(handler.Get(R"({"accounts":[]})")),
              R"({"errors":null,"data":{"mergeRequests":null}})");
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
