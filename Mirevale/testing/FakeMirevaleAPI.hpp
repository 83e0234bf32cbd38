#pragma once

#include "core/MirevaleAPI.hpp"
#include "core/MirevaleAPIError.hpp"

#include <QList>
#include <deque>
#include <mutex>

namespace mirevale::testing {

// A provider client whose answers the test scripts, one per call, in order;
// without a script a call answers an empty success. Records every call.
class FakeMirevaleAPI final : public MirevaleAPI {
public:
    void scriptRepositories(Result<QList<Repository>> result) {
        const std::lock_guard lock(mutex_);
        repositories_.push_back(std::move(result));
    }
    void scriptMergeRequests(Result<QList<MergeRequest>> result) {
        const std::lock_guard lock(mutex_);
        mergeRequests_.push_back(std::move(result));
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

    Result<QList<Repository>> getRepositories(const QList<Account>& accounts) const override {
        const std::lock_guard lock(mutex_);
        repositoryCalls_.append(accounts);
        return take(repositories_);
    }
    Result<QList<MergeRequest>> getMergeRequests(const QList<Account>& accounts) const override {
        const std::lock_guard lock(mutex_);
        mergeRequestCalls_.append(accounts);
        return take(mergeRequests_);
    }
    Expected<Account, AnyError> getAccount(const Account& account) const override {
        return account;
    }

private:
    template <class Item> static Result<QList<Item>> take(std::deque<Result<QList<Item>>>& queue) {
        if (queue.empty())
            return Result<QList<Item>>::success({});
        auto result = std::move(queue.front());
        queue.pop_front();
        return result;
    }

    mutable std::mutex mutex_;
    mutable std::deque<Result<QList<Repository>>> repositories_;
    mutable std::deque<Result<QList<MergeRequest>>> mergeRequests_;
    mutable QList<QList<Account>> repositoryCalls_;
    mutable QList<QList<Account>> mergeRequestCalls_;
};

} // namespace mirevale::testing
