#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <optional>

namespace mirevale::platform {

// The kind of desktop session the program runs in, read from the
// environment once, before the application object exists. The session, not
// Qt's platform plugin, decides how the global shortcut works: in a Wayland
// session a key grab reaches only the program's own windows, even when they
// go through XWayland, so the shortcut goes through the desktop portal there.
class DesktopSession {
public:
    static DesktopSession fromEnvironment() {
        return DesktopSession(QProcessEnvironment::systemEnvironment());
    }
    explicit DesktopSession(const QProcessEnvironment& environment);

    // XDG_SESSION_TYPE says "wayland", or it says neither "x11" nor
    // "wayland" and WAYLAND_DISPLAY is set.
    bool isWayland() const { return wayland_; }

    // The Qt platform the windows are to use, when the program chooses it:
    // "xcb" in a Wayland session that runs XWayland, unless the user chose a
    // platform (QT_QPA_PLATFORM) or `platformArgument` says one was given on
    // the command line. XWayland's window managers honour the panel's
    // position and its place above other windows, which Wayland gives no
    // client (measured on weston, see the README's Wayland note).
    std::optional<QByteArray> windowPlatform(bool platformArgument) const;

private:
    bool wayland_ = false;
    bool xwayland_ = false;
    bool platformChosen_ = false;
};

} // namespace mirevale::platform
