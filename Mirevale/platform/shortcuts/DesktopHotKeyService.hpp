#pragma once

#include "core/logging/Logger.hpp"
#include "core/shortcuts/HotKeyService.hpp"
#include "platform/desktop/DesktopSession.hpp"

#include <memory>

namespace mirevale::platform {

// The session's hot keys: the desktop portal in a Wayland session, X11 key
// grabs in an X11 session; nothing (logged once) where neither can work, as
// on the offscreen platform. Call after the application object exists.
std::unique_ptr<HotKeyService> desktopHotKeyService(const DesktopSession& session,
                                                    const Logger& logger);

} // namespace mirevale::platform
