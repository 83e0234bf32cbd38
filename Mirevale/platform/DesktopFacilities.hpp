#pragma once

#include "core/services/ServiceContainer.hpp"

namespace mirevale::platform {

// The real facilities under the services: the keyring, the provider library,
// the user's settings file, the Qt event loop and thread pool, the system
// clock and the journal.
ServiceContainer::Facilities desktopFacilities();

} // namespace mirevale::platform
