#pragma once

#include "core/shortcuts/KeyboardShortcut.hpp"
#include "mirevale/Expected.hpp"

#include <QString>
#include <QVariant>
#include <optional>

namespace mirevale {

// The stored form of a global shortcut: JSON text of an object with the
// integer fields "carbonKeyCode" and "carbonModifiers", or the Boolean false
// once the user cleared it. A settings file gives false back as the text
// "false"; both read as cleared.
class KeyboardShortcutCodec {
public:
    KeyboardShortcutCodec() = delete;

    // A shortcut; nothing when the value is missing or cleared; otherwise why
    // the value cannot be used (a short public text for the log).
    using Decoded = Expected<std::optional<KeyboardShortcut>, QString>;
    static Decoded decode(const QVariant& stored);

    // {"carbonKeyCode":49,"carbonModifiers":4608}
    static QString encode(const KeyboardShortcut& shortcut);
    // What a cleared shortcut stores.
    static QVariant cleared() { return QVariant(false); }
};

} // namespace mirevale
