#pragma once

#include "ui/panel/ScreenLocator.hpp"

namespace mirevale::ui {

// The screen under the mouse pointer, from Qt's cursor and screens.
class CursorScreenLocator final : public ScreenLocator {
public:
    std::optional<QRect> screenUnderMouse() const override;
};

} // namespace mirevale::ui
