#include "platform/shortcuts/X11HotKeyService.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb_keysyms.h>

// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace mirevale::platform {

namespace {

constexpr xcb_keysym_t numLockSym = 0xff7f;
constexpr xcb_keysym_t altLeftSym = 0xffe9;
constexpr xcb_keysym_t altRightSym = 0xffea;
constexpr xcb_keysym_t superLeftSym = 0xffeb;
constexpr xcb_keysym_t superRightSym = 0xffec;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Which of Mod1 to Mod5 carry Alt, Super and Num Lock: the modifier map
// names key codes, the keyboard map their symbols. The usual bits stay where
// the map says nothing.
X11HotKeyService::ModifierMasks readModifierMasks(xcb_connection_t* connection) {
    X11HotKeyService::ModifierMasks masks;
    const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!mapping || !symbols) {
        xcb_key_symbols_free(symbols);
        return masks;
    }
    const xcb_keycode_t* keyCodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    uint16_t alt = 0, super = 0, numLock = 0;
    for (int modifier = 3; modifier < 8; ++modifier) { // Mod1 to Mod5
        const auto bit = uint16_t(1u << modifier);
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keyCode = keyCodes[modifier * perModifier + i];
            if (keyCode == 0)
                continue;
            for (int column = 0; column < 2; ++column) {
                const xcb_keysym_t symbol = xcb_key_symbols_get_keysym(symbols, keyCode, column);
                if (symbol == numLockSym)
                    numLock |= bit;
                else if (symbol == altLeftSym || symbol == altRightSym)
                    alt |= bit;
                else if (symbol == superLeftSym || symbol == superRightSym)
                    super |= bit;
            }
        }
    }
    xcb_key_symbols_free(symbols);
    if (alt)
        masks.alt = alt;
    if (super)
        masks.super = super;
    if (numLock)
        masks.numLock = numLock;
    return masks;
}

// Asks the server to send no release for a held key until it is let go, for
// every key event of this connection; whether the server does.
bool enableDetectableAutoRepeat(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!extension || !extension->present)
        return false;
    const XcbReply<xcb_xkb_use_extension_reply_t> version(
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    if (!version || !version->supported)
        return false;
    constexpr uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const XcbReply<xcb_xkb_per_client_flags_reply_t> flags(
        xcb_xkb_per_client_flags_reply(connection,
                                       xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                                                detectable, detectable, 0, 0, 0),
                                       nullptr));
    return flags && (flags->supported & detectable) && (flags->value & detectable);
}

} // namespace

std::unique_ptr<X11HotKeyService> X11HotKeyService::create(Logger logger, Repeats repeats) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::unique_ptr<X11HotKeyService>(
        new X11HotKeyService(x11->connection(), std::move(logger), repeats));
}

X11HotKeyService::X11HotKeyService(xcb_connection_t* connection, Logger logger, Repeats repeats)
    : connection_(connection)
    , logger_(std::move(logger))
    , masks_(readModifierMasks(connection))
    , detectableAutoRepeat_(repeats == Repeats::detectable &&
                            enableDetectableAutoRepeat(connection)) {
    if (repeats == Repeats::detectable && !detectableAutoRepeat_)
        logger_.info("the X server has no detectable auto-repeat: a held shortcut's releases "
                     "are told apart by the key's state");
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    minKeyCode_ = setup->min_keycode;
    maxKeyCode_ = setup->max_keycode;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        roots_.push_back(screen.data->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyService::~X11HotKeyService() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
    for (const auto& [id, grab] : grabs_)
        ungrab(grab.combination);
    xcb_flush(connection_);
}

HotKeyState X11HotKeyService::registerHotKey(const Request& request,
                                             std::function<void()> onKeyUp) {
    const Id id = request.id;
    unregisterHotKey(id);
    const auto wanted = combination(request.shortcut);
    if (!wanted)
        return HotKeyState::failed(HotKeyState::Kind::refused,
                                   QStringLiteral("no key on this keyboard for key code %1")
                                       .arg(request.shortcut.carbonKeyCode));
    for (const auto& [otherId, grab] : grabs_) {
        if (grab.combination == *wanted)
            return HotKeyState::failed(
                HotKeyState::Kind::refused,
                QStringLiteral("the combination is taken by another shortcut of this application"));
    }

    // Checked requests: an error comes back here instead of going to Qt's
    // error log, and a grab another client holds (BadAccess) is not fatal.
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_window_t root : roots_) {
        for (const uint16_t locks : lockVariants()) {
            cookies.push_back(
                xcb_grab_key_checked(connection_, 0, root, uint16_t(wanted->modifiers | locks),
                                     wanted->keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    std::optional<uint8_t> errorCode;
    for (const xcb_void_cookie_t cookie : cookies) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        if (error && (!errorCode || error->error_code == XCB_ACCESS))
            errorCode = error->error_code;
    }
    if (errorCode) {
        ungrab(*wanted); // gives back only the variants this client got
        xcb_flush(connection_);
        if (*errorCode == XCB_ACCESS)
            return HotKeyState::failed(
                HotKeyState::Kind::takenElsewhere,
                QStringLiteral("the combination is held by another program"));
        return HotKeyState::failed(
            HotKeyState::Kind::refused,
            QStringLiteral("the X server refused the key grab (error %1)").arg(*errorCode));
    }
    grabs_.emplace(id, Grab{*wanted, std::move(onKeyUp), nextGeneration_++});
    return HotKeyState::active();
}

void X11HotKeyService::unregisterHotKey(Id id) {
    const auto found = grabs_.find(id);
    if (found == grabs_.end())
        return;
    ungrab(found->second.combination);
    xcb_flush(connection_);
    if (held_ == id)
        held_.reset();
    if (pendingRelease_ && pendingRelease_->id == id)
        pendingRelease_.reset();
    grabs_.erase(found);
}

bool X11HotKeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_OUT) {
        // A grab on an ancestor, the root window, leaves the focus where it
        // is; a window it really leaves hears so again (mode normal or
        // while grabbed).
        const auto* focus = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        return focus->mode == XCB_NOTIFY_MODE_GRAB && focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (std::find(roots_.begin(), roots_.end(), key->event) == roots_.end())
        return false; // a key of one of the application's own windows
    return type == XCB_KEY_PRESS ? keyPressed(key->detail, key->state, key->time)
                                 : keyReleased(key->detail, key->time);
}

bool X11HotKeyService::keyPressed(xcb_keycode_t keyCode, uint16_t state, xcb_timestamp_t time) {
    // Without detectable auto-repeat, auto-repeat sends a release and a press
    // with the same time; the press follows at once, so it is here before the
    // release is delivered.
    const bool repeated =
        pendingRelease_ && pendingRelease_->keyCode == keyCode && pendingRelease_->time == time;
    if (repeated)
        pendingRelease_.reset();
    const uint16_t modifiers =
        state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | masks_.alt | masks_.super);
    for (const auto& [id, grab] : grabs_) {
        if (grab.combination == Combination{keyCode, modifiers}) {
            held_ = id;
            return true;
        }
    }
    return repeated;
}

bool X11HotKeyService::keyReleased(xcb_keycode_t keyCode, xcb_timestamp_t time) {
    if (!held_)
        return false;
    const auto found = grabs_.find(*held_);
    if (found == grabs_.end() || found->second.combination.keyCode != keyCode)
        return false;
    if (detectableAutoRepeat_) {
        // The server sends no release while the key is held: this is the
        // key's letting go, whatever comes and however late it is handled.
        held_.reset();
        QMetaObject::invokeMethod(
            &deliveries_,
            [this, id = found->first, generation = found->second.generation] {
                deliver(id, generation);
            },
            Qt::QueuedConnection);
        return true;
    }
    // Delivered after the events already read, so that a press that makes
    // this release part of auto-repeat can cancel it first.
    pendingRelease_ = PendingRelease{found->first, keyCode, time};
    QMetaObject::invokeMethod(
        &deliveries_, [this] { deliverRelease(); }, Qt::QueuedConnection);
    return true;
}

void X11HotKeyService::deliverRelease() {
    if (!pendingRelease_)
        return;
    const Id id = pendingRelease_->id;
    const xcb_keycode_t keyCode = pendingRelease_->keyCode;
    pendingRelease_.reset();
    // On a busy machine the press of an auto-repeat pair may not have been
    // read yet; the server still has the key down then, and it is still held.
    if (isKeyDown(keyCode))
        return;
    if (held_ == id)
        held_.reset();
    const auto grab = grabs_.find(id);
    if (grab != grabs_.end())
        deliver(id, grab->second.generation);
}

void X11HotKeyService::deliver(Id id, uint64_t generation) {
    const auto grab = grabs_.find(id);
    if (grab == grabs_.end() || grab->second.generation != generation)
        return;                                // given back since its release
    const auto onKeyUp = grab->second.onKeyUp; // the action may unregister it
    onKeyUp();
}

bool X11HotKeyService::isKeyDown(xcb_keycode_t keyCode) const {
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr), &std::free);
    return keymap && (keymap->keys[keyCode / 8] & (1u << (keyCode % 8))) != 0;
}

std::optional<X11HotKeyService::Combination>
X11HotKeyService::combination(const KeyboardShortcut& shortcut) const {
    const auto key = ShortcutKeyTable::fromCarbon(shortcut.carbonKeyCode);
    if (!key || key->xkbKeyCode < minKeyCode_ || key->xkbKeyCode > maxKeyCode_ ||
        !ShortcutModifiers::isKnown(shortcut.carbonModifiers))
        return std::nullopt;
    const int carbon = shortcut.carbonModifiers;
    uint16_t modifiers = 0;
    if (carbon & ShortcutModifiers::shift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (carbon & ShortcutModifiers::control)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (carbon & ShortcutModifiers::option)
        modifiers |= masks_.alt;
    if (carbon & ShortcutModifiers::command)
        modifiers |= masks_.super;
    return Combination{xcb_keycode_t(key->xkbKeyCode), modifiers};
}

std::vector<uint16_t> X11HotKeyService::lockVariants() const {
    const uint16_t capsLock = XCB_MOD_MASK_LOCK;
    return {0, capsLock, masks_.numLock, uint16_t(capsLock | masks_.numLock)};
}

void X11HotKeyService::ungrab(const Combination& combination) {
    for (const xcb_window_t root : roots_) {
        for (const uint16_t locks : lockVariants())
            xcb_ungrab_key(connection_, combination.keyCode, root,
                           uint16_t(combination.modifiers | locks));
    }
}

} // namespace mirevale::platform
