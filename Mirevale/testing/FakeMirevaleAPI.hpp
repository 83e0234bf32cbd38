#pragma once

#include "core/provider/MirevaleAPI.hpp"
#include "core/provider/MirevaleAPIError.hpp"

#include <QList>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace mirevale::testing {

// A provider client whose answers the test scripts, one per call, in order;
// without a script a list call answers an empty success and an account check
// confirms the account as sent. Records every call.
class FakeMirevaleAPI final : public MirevaleAPI {
public:
    // The answer to one account check, made from the account sent.
    using AccountAnswer = std::function<Expected<Account, AnyError>(const Account&)>;

    // The provider's copy of the sent account: the same, with the user name it knows.
    static AccountAnswer confirmingAs(QString username) {
        return
            [username = std::move(username)](const Account& sent) -> Expected<Account, AnyError> {
                Account confirmed = sent;
                confirmed.username = username;
                return confirmed;
            };
    }
    static AccountAnswer failingWith(AnyError error) {
        return [error = std::move(error)](const Account&) -> Expected<Account, AnyError> {
            return error;
        };
    }

    void scriptRepositories(Result<QList<Repository>> result) {
        const std::lock_guard lock(mutex_);
        repositories_.push_back(std::move(result));
    }
    void scriptMergeRequests(Result<QList<MergeRequest>> result) {
        const std::lock_guard lock(mutex_);
        mergeRequests_.push_back(std::move(result));
    }

    // Runs once, inside the next list call of either kind, after that call
    // took its answer and before it returns: a test starts other loads there
    // while this call is under way, or holds the call on a gate.
    void whileNextListCallIsUnderWay(std::function<void()> hook) {
        const std::lock_guard lock(mutex_);
        underWay_.push_back(std::move(hook));
    }

    void scriptAccount(AccountAnswer answer) {
        const std::lock_guard lock(mutex_);
        accounts_.push_back(std::move(answer));
    }

    // The account lists of the list calls, in call order.
    QList<QList<Account>> repositoryCalls() const {
        const std::lock_guard lock(mutex_);
        return repositoryCalls_;
    }
    QList<QList<Account>> mergeRequestCalls() const {
        const std::lock_guard lock(mutex_);
        return mergeRequestCalls_;
    }

    // The accounts sent to account checks, in call order.
    QList<Account> accountCalls() const {
        const std::lock_guard lock(mutex_);
        return accountCalls_;
    }

    using MirevaleAPI::getMergeRequests;
    using MirevaleAPI::getRepositories;
    Result<QList<Repository>> getRepositories(const QList<Account>& accounts,
                                              const ShouldStop& shouldStop) const override {
        return answer(accounts, shouldStop, repositoryCalls_, repositories_);
    }
    Result<QList<MergeRequest>> getMergeRequests(const QList<Account>& accounts,
                                                 const ShouldStop& shouldStop) const override {
        return answer(accounts, shouldStop, mergeRequestCalls_, mergeRequests_);
    }

    // Whether the list calls under way were asked to stop, as the library
    // asks: each call's question, asked now. A call that has returned is not
    // asked any more.
    std::vector<bool> callsUnderWayStopped() const {
        std::vector<ShouldStop> questions;
        {
            const std::lock_guard lock(mutex_);
            for (const auto& [number, question] : underWayQuestions_)
                questions.push_back(question);
        }
        std::vector<bool> stopped;
        for (const auto& question : questions)
            stopped.push_back(question && question());
        return stopped;
    }
    Expected<Account, AnyError> getAccount(const Account& account) const override {
        AccountAnswer answer;
        {
            const std::lock_guard lock(mutex_);
            accountCalls_.append(account);
            if (accounts_.empty())
                return account;
            answer = std::move(accounts_.front());
            accounts_.pop_front();
        }
        return answer(account);
    }

private:
    template <class Item>
    Result<QList<Item>> answer(const QList<Account>& accounts, const ShouldStop& shouldStop,
                               QList<QList<Account>>& calls,
                               std::deque<Result<QList<Item>>>& scripts) const {
        std::function<void()> hook;
        std::optional<Result<QList<Item>>> result;
        std::uint64_t number = 0;
        {
            const std::lock_guard lock(mutex_);
            calls.append(accounts);
            result = take(scripts);
            if (!underWay_.empty()) {
                hook = std::move(underWay_.front());
                underWay_.pop_front();
            }
            number = nextCall_++;
            underWayQuestions_.emplace(number, shouldStop);
        }
        if (hook)
            hook(); // outside the lock: it may call again
        {
            const std::lock_guard lock(mutex_);
            underWayQuestions_.erase(number);
        }
        return *std::move(result);
    }

    template <class Item> static Result<QList<Item>> take(std::deque<Result<QList<Item>>>& queue) {
        if (queue.empty())
            return Result<QList<Item>>::success({});
        auto result = std::move(queue.front());
        queue.pop_front();
        return result;
    }

    mutable std::mutex mutex_;
    mutable std::uint64_t nextCall_ = 0;
    mutable std::map<std::uint64_t, ShouldStop> underWayQuestions_;
    mutable std::deque<Result<QList<Repository>>> repositories_;
    mutable std::deque<Result<QList<MergeRequest>>> mergeRequests_;
    mutable QList<QList<Account>> repositoryCalls_;
    mutable QList<QList<Account>> mergeRequestCalls_;
    mutable std::deque<AccountAnswer> accounts_;
    mutable std::deque<std::function<void()>> underWay_;
    mutable QList<Account> accountCalls_;
};

} // namespace mirevale::testing
