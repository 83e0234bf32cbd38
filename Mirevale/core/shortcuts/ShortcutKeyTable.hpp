#pragma once

#include <Qt>
#include <QtGlobal>
#include <optional>
#include <span>

namespace mirevale {

// One key a global shortcut may use, by its position on the keyboard.
struct ShortcutKey {
    int carbonKeyCode;  // the Carbon virtual key code (kVK_...)
    quint32 xkbKeyCode; // the X11 key code at that position under the evdev rules
    Qt::Key qtKey;      // what Qt reports for it on a US layout without Shift
    const char* label;  // its name in the shortcut's text
    const char* keysym; // its key symbol on a US layout, named as xkbcommon names it

    // F1 to F12, which type nothing and so may stand alone.
    bool isFunctionKey() const { return qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35; }
};

// The fixed table between the stored key codes and the keys here. Keys are
// matched by position, so a shortcut keeps its place on the keyboard whatever
// the layout.
class ShortcutKeyTable {
public:
    ShortcutKeyTable() = delete;

    static std::span<const ShortcutKey> keys();

    static std::optional<ShortcutKey> fromCarbon(int carbonKeyCode);
    // The key code of an X11 or Wayland key event (evdev code plus 8).
    static std::optional<ShortcutKey> fromXkbKeyCode(quint32 xkbKeyCode);
    // For key events that carry no scan code: the table's Qt keys, and the
    // shifted characters and Backtab that Qt reports for the same positions.
    static std::optional<ShortcutKey> fromQtKey(int qtKey);
};

} // namespace mirevale
