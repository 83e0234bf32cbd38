#include "platform/shortcuts/DesktopHotKeyService.hpp"

#include "platform/shortcuts/PortalHotKeyService.hpp"
#include "platform/shortcuts/X11HotKeyService.hpp"

#include <QGuiApplication>

namespace mirevale::platform {

std::unique_ptr<HotKeyService> desktopHotKeyService(const DesktopSession& session,
                                                    const Logger& logger) {
    // A grab on XWayland would see only the keys typed into this program's
    // own windows.
    if (session.isWayland()) {
        logger.notice("global shortcuts through the desktop portal (Wayland session, windows "
                      "on %{public}s)",
                      QGuiApplication::platformName());
        return std::make_unique<PortalHotKeyService>(logger);
    }
    if (auto x11 = X11HotKeyService::create(logger))
        return x11;
    logger.notice("global shortcuts inactive: no X11 display (platform %{public}s)",
                  QGuiApplication::platformName());
    return nullptr;
}

} // namespace mirevale::platform
