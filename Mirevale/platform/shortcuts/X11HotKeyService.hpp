#pragma once

#include "core/logging/Logger.hpp"
#include "core/shortcuts/HotKeyService.hpp"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <map>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace mirevale::platform {

// Hot keys as passive key grabs on the root windows, over Qt's own xcb
// connection. Each combination is grabbed also with Caps Lock and Num Lock,
// so it works with either on. A grab fires when its key is released, but not
// for the release X sends with each auto-repeated press: that one comes with
// a press of the same key at the same time right behind it. Every grab is
// checked for its error, so a combination another program holds is
// reported, never fatal. Only an X11 session's X server can grab keys for
// the whole desktop: XWayland sees the keys of its own windows only.
class X11HotKeyService final : public HotKeyService, private QAbstractNativeEventFilter {
public:
    // Nothing when the application does not run on X11 (Wayland, offscreen).
    static std::unique_ptr<X11HotKeyService> create(Logger logger);
    ~X11HotKeyService() override;

    // Its answers come at once: it never calls the listener.
    void setListener(Listener) override {}
    HotKeyState registerHotKey(const Request& request, std::function<void()> onKeyUp) override;
    void unregisterHotKey(Id id) override;

    // The X modifier bits the positional modifiers and Num Lock are on here.
    struct ModifierMasks {
        uint16_t alt = XCB_MOD_MASK_1;
        uint16_t super = XCB_MOD_MASK_4;
        uint16_t numLock = XCB_MOD_MASK_2;
    };
    const ModifierMasks& modifierMasks() const { return masks_; }

private:
    struct Combination {
        xcb_keycode_t keyCode;
        uint16_t modifiers;
        bool operator==(const Combination&) const = default;
    };
    struct Grab {
        Combination combination;
        std::function<void()> onKeyUp;
    };

    X11HotKeyService(xcb_connection_t* connection, Logger logger);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool keyPressed(xcb_keycode_t keyCode, uint16_t state, xcb_timestamp_t time);
    bool keyReleased(xcb_keycode_t keyCode, xcb_timestamp_t time);
    // Whether the server has the key down now (a round trip).
    bool isKeyDown(xcb_keycode_t keyCode) const;
    void deliverRelease();
    std::optional<Combination> combination(const KeyboardShortcut& shortcut) const;
    std::vector<uint16_t> lockVariants() const;
    void ungrab(const Combination& combination);

    xcb_connection_t* connection_;
    std::vector<xcb_window_t> roots_;
    xcb_keycode_t minKeyCode_;
    xcb_keycode_t maxKeyCode_;
    Logger logger_;
    ModifierMasks masks_;
    std::map<Id, Grab> grabs_;
    struct PendingRelease {
        Id id;
        xcb_keycode_t keyCode;
        xcb_timestamp_t time;
    };

    // The grab whose key is down, between its press and its release.
    std::optional<Id> held_;
    // A release not yet delivered: auto-repeat's, if a press comes with it.
    std::optional<PendingRelease> pendingRelease_;
    // Key-up actions run from the event loop, not inside event delivery;
    // they are dropped with the service.
    QObject deliveries_;
};

} // namespace mirevale::platform
