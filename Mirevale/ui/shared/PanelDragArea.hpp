#pragma once

#include <QQuickItem>
#include <functional>

namespace mirevale::ui {

// A window's background that moves the window: a left press that reaches it,
// because no control above it took the press, hands the move to the window
// manager.
class PanelDragArea final : public QQuickItem {
    Q_OBJECT

public:
    // Asks the window system to move the window; false when it cannot.
    using MoveStarter = std::function<bool(QWindow&)>;

    explicit PanelDragArea(QQuickItem* parent);

    void setMoveStarter(MoveStarter starter) { startMove_ = std::move(starter); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    MoveStarter startMove_;
};

} // namespace mirevale::ui
