#include "ui/shared/PanelDragArea.hpp"

#include <QMouseEvent>
#include <QQuickWindow>

namespace mirevale::ui {

PanelDragArea::PanelDragArea(QQuickItem* parent)
    : QQuickItem(parent)
    , startMove_([](QWindow& window) { return window.startSystemMove(); }) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void PanelDragArea::mousePressEvent(QMouseEvent* event) {
    if (window() && startMove_(*window()))
        event->accept();
    else
        event->ignore();
}

} // namespace mirevale::ui
