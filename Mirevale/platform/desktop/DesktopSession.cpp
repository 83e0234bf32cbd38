#include "platform/desktop/DesktopSession.hpp"

namespace mirevale::platform {

DesktopSession::DesktopSession(const QProcessEnvironment& environment) {
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE"));
    if (type == u"wayland")
        wayland_ = true;
    else if (type != u"x11")
        wayland_ = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    xwayland_ = wayland_ && !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    platformChosen_ = !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty();
}

std::optional<QByteArray> DesktopSession::windowPlatform(bool platformArgument) const {
    if (!xwayland_ || platformChosen_ || platformArgument)
        return std::nullopt;
    return QByteArrayLiteral("xcb");
}

} // namespace mirevale::platform
