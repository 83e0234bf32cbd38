#pragma once

#include "core/model/Account.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/model/Result.hpp"
#include "core/support/AnyError.hpp"
#include "mirevale/Expected.hpp"

#include <QList>

namespace mirevale {

// The provider client as the application sees it. Every call blocks its
// thread until the providers have answered and may come from any thread.
class MirevaleAPI {
public:
    virtual ~MirevaleAPI() = default;

    // Never fails outright: every failure is a failure or partial result.
    virtual Result<QList<Repository>> getRepositories(const QList<Account>& accounts) const = 0;
    virtual Result<QList<MergeRequest>> getMergeRequests(const QList<Account>& accounts) const = 0;
    // The account as the provider confirms it (its user name filled in), or the error.
    virtual Expected<Account, AnyError> getAccount(const Account& account) const = 0;
};

} // namespace mirevale
