#include "ui/onboarding/OnboardingWindowController.hpp"

namespace mirevale::ui {

OnboardingWindowController::OnboardingWindowController(std::unique_ptr<ClosableWindow> window,
                                                       std::function<void()> onClose)
    : window_(std::move(window))
    , onClose_(std::move(onClose)) {
    window_->setDelegate(this);
}

OnboardingWindowController::~OnboardingWindowController() {
    window_->setDelegate(nullptr);
}

void OnboardingWindowController::loadContent() {
    window_->installContent();
}

void OnboardingWindowController::windowWillClose() {
    if (onClose_)
        onClose_();
}

void OnboardingWindowController::windowDidResignKey() {
    // The views hid the window: onboarding is over, one way or the other.
    if (!window_->isVisible())
        window_->closeWindow();
}

} // namespace mirevale::ui
