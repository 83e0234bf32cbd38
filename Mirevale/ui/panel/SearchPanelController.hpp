#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/logging/Logger.hpp"
#include "ui/panel/PanelWindow.hpp"
#include "ui/panel/ScreenLocator.hpp"

#include <memory>

namespace mirevale::ui {

// Owns the search panel: installs its content, shows, hides and toggles it,
// centres it on the screen under the mouse before it is shown, and tells the
// panel's views when it appeared and disappeared ("SearchPanel.didAppear",
// "SearchPanel.didDisappear", once per showing). Main thread only.
class SearchPanelController final : private PanelWindowDelegate {
public:
    SearchPanelController(std::unique_ptr<PanelWindow> window,
                          std::unique_ptr<ScreenLocator> screens,
                          std::shared_ptr<NotificationCenter> notificationCenter, Logger logger);
    ~SearchPanelController();
    SearchPanelController(const SearchPanelController&) = delete;
    SearchPanelController& operator=(const SearchPanelController&) = delete;

    // True from the moment the panel took the keyboard focus until it lost it.
    bool isShowing() const { return isShowing_; }
    PanelWindow& window() { return *window_; }

    // Installs the panel's content; called once, after onboarding.
    void loadMainView();
    // The bookkeeping of losing and taking the keyboard focus.
    void hidePanel();
    void showPanel();
    // The global shortcut: hides a visible panel, shows a hidden one centred.
    void togglePanel();
    // The menu's "Search": shows the panel centred unless it is showing.
    void presentPanel();
    // Moves the panel to the centre of the screen under the mouse; stays put when there is none.
    void centerOnScreen();

private:
    // Centres a hidden panel, then shows it and asks for the focus.
    void showCentred();
    void windowDidBecomeKey() override { showPanel(); }
    void windowDidResignKey() override { hidePanel(); }

    std::shared_ptr<NotificationCenter> notificationCenter_;
    bool isShowing_ = false;
    std::unique_ptr<PanelWindow> window_;
    std::unique_ptr<ScreenLocator> screens_;
    Logger logger_;
};

} // namespace mirevale::ui
