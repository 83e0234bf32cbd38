#pragma once

#include <QString>

namespace mirevale {

// What the desktop made of a hot key that was asked for.
struct HotKeyState {
    enum class Kind {
        // Asked for; the desktop has not answered yet.
        pending,
        // It fires.
        active,
        // Another program holds the combination.
        takenElsewhere,
        // The desktop would not give it (or its user said no).
        refused,
        // This desktop has no global shortcuts at all.
        unavailable,
    };

    Kind kind = Kind::pending;
    // While active: the desktop's own words for the keys that fire it, when it
    // gives them (the user may have chosen other keys there).
    QString trigger;
    // Otherwise: why not, a short public text for the log.
    QString detail;

    bool operator==(const HotKeyState&) const = default;

    bool isFailure() const {
        return kind == Kind::takenElsewhere || kind == Kind::refused || kind == Kind::unavailable;
    }

    static HotKeyState active(QString trigger = {}) {
        return {Kind::active, std::move(trigger), {}};
    }
    static HotKeyState failed(Kind kind, QString detail) { return {kind, {}, std::move(detail)}; }
};

} // namespace mirevale
