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
    // the command line. A Wayland client can neither place its windows nor
    // keep one above the others (weston put the panel at 177,345; centred,
    // it is at 300,175). XWayland's window managers honour the position and
    // the keep-above state as in an X11 session. The price: XWayland knows
    // the pointer only over X11 windows, so with several screens the panel
    // is centred on the one where it last saw it.
    std::optional<QByteArray> windowPlatform(bool platformArgument) const;

private:
    bool wayland_ = false;
    bool xwayland_ = false;
    bool platformChosen_ = false;
};

} // namespace mirevale::platform
