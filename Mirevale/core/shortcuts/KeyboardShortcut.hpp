#pragma once

#include <QString>

namespace mirevale {

// One global key combination in its stored form: the key code and modifier
// mask of the Carbon event API, the numbers the settings keep on every
// platform. The key is a position on the keyboard, not a character.
struct KeyboardShortcut {
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    bool operator==(const KeyboardShortcut&) const = default;

    // A key in the table and no modifier bits outside the four known ones.
    bool isUsable() const;
    // Whether the combination is one that types (a key alone or with Shift
    // alone, but for a function key): taken for the whole desktop, it would
    // take that key from every program.
    bool typesText() const;
    // "Ctrl+Shift+Space": modifiers in a fixed order, then the key's label;
    // empty when the shortcut is not usable.
    QString text() const;
};

} // namespace mirevale
