#include "core/shortcuts/KeyboardShortcut.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

namespace mirevale {

bool KeyboardShortcut::isUsable() const {
    return ShortcutKeyTable::fromCarbon(carbonKeyCode).has_value() &&
           ShortcutModifiers::isKnown(carbonModifiers);
}

bool KeyboardShortcut::typesText() const {
    const auto key = ShortcutKeyTable::fromCarbon(carbonKeyCode);
    return (carbonModifiers & ~ShortcutModifiers::shift) == 0 && !(key && key->isFunctionKey());
}

QString KeyboardShortcut::text() const {
    const auto key = ShortcutKeyTable::fromCarbon(carbonKeyCode);
    if (!key || !ShortcutModifiers::isKnown(carbonModifiers))
        return {};
    return ShortcutModifiers::text(carbonModifiers) + QLatin1StringView(key->label);
}

} // namespace mirevale
