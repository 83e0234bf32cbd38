#include "platform/desktop/DesktopUrlOpener.hpp"

#include <QDesktopServices>

namespace mirevale::platform {

bool DesktopUrlOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace mirevale::platform
