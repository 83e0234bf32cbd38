#include "ui/panel/CursorScreenLocator.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace mirevale::ui {

std::optional<QRect> CursorScreenLocator::screenUnderMouse() const {
    const QPoint pointer = QCursor::pos();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(pointer))
            return screen->geometry();
    }
    return std::nullopt;
}

} // namespace mirevale::ui
