#pragma once

#include "core/model/Account.hpp"

#include <QList>

namespace mirevale {

// Told of every add and removal, with the list as it was just before the
// change, on the main thread.
class AccountStoreObserver {
public:
    virtual ~AccountStoreObserver() = default;
    virtual void accountStoreDidUpdate(const QList<Account>& accounts) = 0;
};

} // namespace mirevale
