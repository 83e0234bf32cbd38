#pragma once

#include "ui/panel/PanelWindow.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <memory>

namespace mirevale::ui {

// The search panel's window: frameless, above other windows, 680 x 450, titled
// "Search" so that it can be found, translucent behind its content. It is made
// hidden and never destroyed while its controller lives: a close request only
// hides it. Pressing its background drags it.
class SearchPanel final : public QQuickWindow, public PanelWindow {
    Q_OBJECT

public:
    static constexpr QSize fixedSize{680, 450};

    // Builds the panel's content for the panel; the panel sizes it to fill.
    using ContentFactory = std::function<std::unique_ptr<QQuickItem>(SearchPanel&)>;

    explicit SearchPanel(ContentFactory contentFactory);
    ~SearchPanel() override;

    QQuickItem* content() const { return content_.get(); }

    void setDelegate(PanelWindowDelegate* delegate) override { delegate_ = delegate; }
    bool isVisible() const override { return QQuickWindow::isVisible(); }
    QSize size() const override { return QQuickWindow::size(); }
    void setPosition(QPoint position) override { QQuickWindow::setPosition(position); }
    void hide() override;
    void clearFocus() override;
    void showAndFocus() override;
    void installContent() override;

signals:
    // The panel is about to show: content that is still being built must be
    // finished now.
    void aboutToShow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateKey();
    void forgetFocusLostWhileHidden();

    ContentFactory contentFactory_;
    std::unique_ptr<QQuickItem> content_;
    PanelWindowDelegate* delegate_ = nullptr;
    bool isKey_ = false;
};

} // namespace mirevale::ui
