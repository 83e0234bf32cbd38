#pragma once

#include "core/shortcuts/KeyboardShortcut.hpp"

#include <QString>
#include <functional>
#include <optional>

namespace mirevale {

// The desktop's system-wide hot keys, under the global shortcuts. One
// implementation per windowing system; GlobalShortcuts decides what is
// registered and when.
class HotKeyService {
public:
    using Id = int;

    virtual ~HotKeyService() = default;

    // Takes the combination for the whole desktop. `onKeyUp` runs on the main
    // thread, outside event delivery, once per press: when the key is
    // released, never for the key's auto-repeat. Nothing on success; otherwise
    // why not (another program holds it, say), for the log. The id must not be
    // registered already.
    virtual std::optional<QString> registerHotKey(Id id, const KeyboardShortcut& shortcut,
                                                  std::function<void()> onKeyUp) = 0;
    // Gives the combination back; an id that is not registered is ignored.
    virtual void unregisterHotKey(Id id) = 0;
};

} // namespace mirevale
