#pragma once

#include "core/accounts/AccountStoreError.hpp"

#include <QString>

namespace mirevale {

// What the user is told when stored accounts could not be read, in the search
// panel's error popover and in the accounts tab.
QString accountStoreErrorText(const AccountStoreError& error);

} // namespace mirevale
