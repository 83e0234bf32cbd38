#pragma once

#include "core/logging/Logger.hpp"
#include "core/shortcuts/HotKeyService.hpp"

#include <memory>

namespace mirevale::platform {

// The session's hot keys: X11 key grabs, or nothing (logged once) where the
// application does not run on X11, as under Wayland without XWayland or on
// the offscreen platform. Call after the application object exists.
std::unique_ptr<HotKeyService> desktopHotKeyService(const Logger& logger);

} // namespace mirevale::platform
