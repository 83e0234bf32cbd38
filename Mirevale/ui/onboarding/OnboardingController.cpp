#include "ui/onboarding/OnboardingController.hpp"

namespace mirevale::ui {

OnboardingController::OnboardingController(std::shared_ptr<UserSettings> userSettings,
                                           WindowFactory makeWindow, Terminator terminate,
                                           Logger logger)
    : userSettings_(std::move(userSettings))
    , makeWindow_(std::move(makeWindow))
    , terminate_(std::move(terminate))
    , logger_(std::move(logger)) {}

void OnboardingController::start(std::function<void()> completion) {
    if (userSettings_->hasAgreedWithEULA()) {
        if (completion)
            completion();
        return;
    }
    logger_.notice("launched for the first time, load onboarding window");
    closeHandled_ = false;
    onboardingWindowController_ = std::make_unique<OnboardingWindowController>(
        makeWindow_(),
        [this, completion = std::move(completion)] { onboardingWindowDidClose(completion); });
    onboardingWindowController_->loadContent();
    ClosableWindow& window = onboardingWindowController_->window();
    window.center();
    window.showAndFocus();
}

void OnboardingController::onboardingWindowDidClose(const std::function<void()>& completion) {
    if (closeHandled_)
        return;
    closeHandled_ = true;
    if (userSettings_->hasAgreedWithEULA()) {
        logger_.notice("finish onboarding");
        if (completion)
            completion();
    } else {
        logger_.info("quit (reason: did not agree with EULA)");
        terminate_();
    }
}

} // namespace mirevale::ui
