#include "platform/shortcuts/DesktopHotKeyService.hpp"

#include "platform/shortcuts/X11HotKeyService.hpp"

#include <QGuiApplication>

namespace mirevale::platform {

std::unique_ptr<HotKeyService> desktopHotKeyService(const Logger& logger) {
    if (auto x11 = X11HotKeyService::create(logger))
        return x11;
    logger.notice("global shortcuts inactive: no X11 display (platform %{public}s)",
                  QGuiApplication::platformName());
    return nullptr;
}

} // namespace mirevale::platform
