#pragma once

#include "core/model/Account.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/model/Result.hpp"
#include "core/support/AnyError.hpp"
#include "mirevale/Expected.hpp"

#include <QList>
#include <functional>

namespace mirevale {

// The provider client as the application sees it. Every call blocks its
// thread until the providers have answered and may come from any thread.
class MirevaleAPI {
public:
    virtual ~MirevaleAPI() = default;

    // Asked from the call's threads while a list call runs: true once its
    // answer is wanted no more, which ends the call at once, without asking
    // the providers for anything more. It may lock, but must not wait for
    // the thread that made the call.
    using ShouldStop = std::function<bool()>;

    // Never fails outright: every failure is a failure or partial result.
    virtual Result<QList<Repository>> getRepositories(const QList<Account>& accounts,
                                                      const ShouldStop& shouldStop) const = 0;
    virtual Result<QList<MergeRequest>> getMergeRequests(const QList<Account>& accounts,
                                                         const ShouldStop& shouldStop) const = 0;
    // The same, wanted to the end.
    Result<QList<Repository>> getRepositories(const QList<Account>& accounts) const {
        return getRepositories(accounts, {});
    }
    Result<QList<MergeRequest>> getMergeRequests(const QList<Account>& accounts) const {
        return getMergeRequests(accounts, {});
    }
    // The account as the provider confirms it (its user name filled in), or the error.
    virtual Expected<Account, AnyError> getAccount(const Account& account) const = 0;
};

} // namespace mirevale
