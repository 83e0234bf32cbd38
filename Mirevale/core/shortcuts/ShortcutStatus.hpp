#pragma once

#include <QString>

namespace mirevale {

// Whether a global shortcut works on this desktop, and if not, why not, as
// the recorders show it.
struct ShortcutStatus {
    enum class Problem {
        none,
        // The stored combination types (a key alone, or with Shift alone).
        typesText,
        // Another program holds the combination.
        takenElsewhere,
        // The desktop would not give it.
        refused,
        // This desktop has no global shortcuts.
        unavailable,
    };

    Problem problem = Problem::none;
    // The stored combination in our words ("Ctrl+Shift+Space"); empty when
    // none is stored.
    QString combination;
    // The desktop's own words for the keys that fire it, when it gave them.
    QString trigger;

    bool operator==(const ShortcutStatus&) const = default;
};

} // namespace mirevale
