#pragma once

#include "core/desktop/UrlOpener.hpp"

namespace mirevale::platform {

// Opens addresses through the desktop (xdg-open and the portal, via Qt).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace mirevale::platform
