#pragma once

#include "core/logging/Logger.hpp"
#include "core/shortcuts/HotKeyService.hpp"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace mirevale::platform {

// Hot keys as passive key grabs on the root windows, over Qt's own xcb
// connection. Each combination is grabbed also with Caps Lock and Num Lock,
// so it works with either on. A grab fires when its key is released, once per
// press, however long the key is held: the connection asks the X server
// (XKB) for detectable auto-repeat, so that a held key sends repeated presses
// and no release until it is let go. A server without it sends a release
// with each auto-repeated press; then a release followed by a press of the
// same key at the same time, or handled while the server still has the key
// down, is auto-repeat's. Every grab is checked for its error, so a
// combination another program holds is reported, never fatal. Only an X11
// session's X server can grab keys for the whole desktop: XWayland sees the
// keys of its own windows only.
//
// While a grab on the root window is active, X tells the focused window that
// it lost the focus to the grab, though the focus stays where it was; Qt
// takes that for a real loss after 100 ms (a press held that long, or a
// release handled that late on a busy machine), and the panel would hide
// under the hot key's own press, to be shown again by its release.
// Those notices are dropped, so a window of the application stays active
// until the focus really moves.
class X11HotKeyService final : public HotKeyService, private QAbstractNativeEventFilter {
public:
    // How a key's letting go is told from auto-repeat's releases.
    enum class Repeats {
        // The server's detectable auto-repeat, where the server has it.
        detectable,
        // The releases with the same time as the next press, or with the key
        // still down; what a server without detectable auto-repeat leaves.
        toldByKeyState,
    };

    // Nothing when the application does not run on X11 (Wayland, offscreen).
    static std::unique_ptr<X11HotKeyService> create(Logger logger,
                                                    Repeats repeats = Repeats::detectable);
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
        // Tells this registration from a later one under the same id.
        uint64_t generation;
    };

    X11HotKeyService(xcb_connection_t* connection, Logger logger, Repeats repeats);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool keyPressed(xcb_keycode_t keyCode, uint16_t state, xcb_timestamp_t time);
    bool keyReleased(xcb_keycode_t keyCode, xcb_timestamp_t time);
    void deliver(Id id, uint64_t generation);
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
    // Whether the server holds back auto-repeat's releases on this connection.
    bool detectableAutoRepeat_;
    std::map<Id, Grab> grabs_;
    uint64_t nextGeneration_ = 0;
    struct PendingRelease {
        Id id;
        xcb_keycode_t keyCode;
        xcb_timestamp_t time;
    };

    // The grab whose key is down, between its press and its release.
    std::optional<Id> held_;
    // Without detectable auto-repeat, a release not yet delivered:
    // auto-repeat's, if a press comes with it.
    std::optional<PendingRelease> pendingRelease_;
    // Key-up actions run from the event loop, not inside event delivery;
    // they are dropped with the service.
    QObject deliveries_;
};

} // namespace mirevale::platform
