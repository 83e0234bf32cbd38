#pragma once

#include "core/events/SearchBarCommand.hpp"

#include <QEvent>
#include <QtGlobal>

namespace mirevale {

// What a key event in the search field means. Ctrl+P, Ctrl+R and Ctrl+C are
// recognised by the position of the key, whatever the keyboard layout types
// there; the six navigation keys become field commands; everything else edits
// the field as usual.
namespace SearchFieldKeys {

// X11 key codes of the key positions under the evdev rules (Wayland's
// compositors report the same numbers): the keys that type P, R and C on a
// US layout.
inline constexpr quint32 pPosition = 33;
inline constexpr quint32 rPosition = 27;
inline constexpr quint32 cPosition = 54;

enum class Kind {
    // The field handles the key itself.
    passThrough,
    // One of the six field commands: posted, never given to the field.
    command,
    pin,
    refresh,
    // Ctrl+C with nothing selected: the selected result's address is copied.
    copyWhenTextNotSelected,
    // Ctrl+C with text selected: the field copies the text, nothing is posted.
    copySelectedText,
};

struct Action {
    Kind kind = Kind::passThrough;
    SearchBarCommand command = SearchBarCommand::insertTab; // for Kind::command only

    friend bool operator==(const Action& a, const Action& b) {
        return a.kind == b.kind && (a.kind != Kind::command || a.command == b.command);
    }
};

// `scanCode` is the event's native scan code, an X11 key code; 0 when the
// event has none (a synthesised event, or a platform whose codes are not X11's),
// and the key's Qt value decides instead. `hasSelection`: some text of the
// field is selected.
Action classify(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode,
                bool hasSelection);

} // namespace SearchFieldKeys
} // namespace mirevale
