#include "ui/panel/SearchPanelController.hpp"

#include "core/events/NotificationName.hpp"

namespace mirevale::ui {

SearchPanelController::SearchPanelController(std::unique_ptr<PanelWindow> window,
                                             std::unique_ptr<ScreenLocator> screens,
                                             std::shared_ptr<NotificationCenter> notificationCenter,
                                             Logger logger)
    : notificationCenter_(std::move(notificationCenter))
    , window_(std::move(window))
    , screens_(std::move(screens))
    , logger_(std::move(logger)) {
    window_->setDelegate(this);
}

SearchPanelController::~SearchPanelController() {
    window_->setDelegate(nullptr);
}

void SearchPanelController::loadMainView() {
    logger_.info("load main view");
    window_->installContent();
}

void SearchPanelController::hidePanel() {
    if (!isShowing_)
        return;
    window_->hide();
    window_->clearFocus();
    logger_.debug("hide panel");
    notificationCenter_->post(NotificationName::searchPanelDidDisappear);
    isShowing_ = false;
}

void SearchPanelController::showPanel() {
    if (isShowing_)
        return;
    logger_.debug("show panel");
    isShowing_ = true;
    notificationCenter_->post(NotificationName::searchPanelDidAppear);
}

void SearchPanelController::togglePanel() {
    // A window manager may show the panel without giving it the focus; the
    // shortcut must still take it away, so visibility counts as well.
    if (isShowing_ || window_->isVisible()) {
        window_->hide();
        window_->clearFocus();
        return;
    }
    showCentred();
}

void SearchPanelController::presentPanel() {
    if (isShowing_)
        return;
    showCentred();
}

void SearchPanelController::showCentred() {
    // Placed while hidden, so the window system maps it where it belongs: no
    // jump from its last place, and centred even if it never gets the focus.
    // A visible panel that did not get the focus stays where it is, raised.
    if (!window_->isVisible())
        centerOnScreen();
    window_->showAndFocus();
}

void SearchPanelController::centerOnScreen() {
    const std::optional<QRect> screen = screens_->screenUnderMouse();
    if (!screen)
        return;
    const QSize size = window_->size();
    window_->setPosition(QPoint(screen->x() + (screen->width() - size.width()) / 2,
                                screen->y() + (screen->height() - size.height()) / 2));
}

} // namespace mirevale::ui
