#pragma once

#include "ui/onboarding/ClosableWindow.hpp"

#include <functional>
#include <memory>

namespace mirevale::ui {

// The onboarding window's delegate: installs its views, runs the close
// handler when the window closes, and closes the window once its views have
// hidden it. A window that loses the focus while still shown (the user
// clicked elsewhere) stays open. Main thread only.
class OnboardingWindowController final : private ClosableWindowDelegate {
public:
    OnboardingWindowController(std::unique_ptr<ClosableWindow> window,
                               std::function<void()> onClose);
    ~OnboardingWindowController();
    OnboardingWindowController(const OnboardingWindowController&) = delete;
    OnboardingWindowController& operator=(const OnboardingWindowController&) = delete;

    ClosableWindow& window() const { return *window_; }

    void loadContent();

private:
    void windowWillClose() override;
    void windowDidResignKey() override;

    const std::unique_ptr<ClosableWindow> window_;
    const std::function<void()> onClose_;
};

} // namespace mirevale::ui
