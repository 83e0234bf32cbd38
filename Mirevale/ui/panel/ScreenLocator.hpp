#pragma once

#include <QRect>
#include <optional>

namespace mirevale::ui {

// Finds the screen the mouse pointer is on.
class ScreenLocator {
public:
    virtual ~ScreenLocator() = default;

    // The full geometry of the first screen, in the system's order, that holds
    // the pointer; nothing when none does.
    virtual std::optional<QRect> screenUnderMouse() const = 0;
};

} // namespace mirevale::ui
