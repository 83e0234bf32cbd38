#pragma once

#include <QString>
#include <Qt>

namespace mirevale {

// The Carbon modifier masks of a stored shortcut and their keys here, matched
// by position on the keyboard: command is Super, option is Alt, control is
// Ctrl, shift is Shift.
class ShortcutModifiers {
public:
    static constexpr int command = 0x0100; // cmdKey
    static constexpr int shift = 0x0200;   // shiftKey
    static constexpr int option = 0x0800;  // optionKey
    static constexpr int control = 0x1000; // controlKey
    static constexpr int all = command | shift | option | control;

    ShortcutModifiers() = delete;

    // Only the four bits above; Caps Lock and the one-sided masks are not.
    static bool isKnown(int carbonModifiers) { return (carbonModifiers & ~all) == 0; }

    // Qt names Super "Meta"; the keypad and group flags are not modifiers here.
    static int fromQt(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers toQt(int carbonModifiers);

    // "Ctrl+Alt+Shift+Super+" for the bits that are set, in that order.
    static QString text(int carbonModifiers);
};

} // namespace mirevale
