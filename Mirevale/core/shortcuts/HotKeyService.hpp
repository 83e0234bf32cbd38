#pragma once

#include "core/shortcuts/HotKeyState.hpp"
#include "core/shortcuts/KeyboardShortcut.hpp"

#include <QString>
#include <functional>

namespace mirevale {

// The desktop's system-wide hot keys, under the global shortcuts. One
// implementation per kind of session (an X server's key grabs, the desktop
// portal); GlobalShortcuts decides what is registered and when.
class HotKeyService {
public:
    using Id = int;

    // What the service tells its owner later, on the main thread.
    struct Listener {
        // The desktop's answer for a registered id changed: it came after
        // registerHotKey() returned, or the desktop changed its keys or let
        // go of it. After a failure the id counts as still registered until
        // it is unregistered.
        std::function<void(Id, const HotKeyState&)> stateChanged;
        // This desktop turned out to have no global shortcuts; `detail` says
        // why, for the log.
        std::function<void(const QString& detail)> unavailable;
    };

    // What is asked for: the shortcut's name (the desktop may show it and
    // keep it), the user's words for what it does, and the combination.
    struct Request {
        Id id;
        QString name;
        QString description;
        KeyboardShortcut shortcut;
    };

    virtual ~HotKeyService() = default;

    // Set once, before the first registration.
    virtual void setListener(Listener listener) = 0;

    // Asks for the combination for the whole desktop and returns the answer
    // so far: pending when the desktop answers later (through the listener).
    // `onKeyUp` runs on the main thread, outside event delivery, once per
    // press: when the keys are released, never for the key's auto-repeat.
    // The id must not be registered already.
    virtual HotKeyState registerHotKey(const Request& request, std::function<void()> onKeyUp) = 0;
    // Gives the combination back; an id that is not registered is ignored.
    virtual void unregisterHotKey(Id id) = 0;
};

} // namespace mirevale
