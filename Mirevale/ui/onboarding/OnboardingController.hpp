#pragma once

#include "core/logging/Logger.hpp"
#include "core/services/Onboarding.hpp"
#include "core/settings/UserSettings.hpp"
#include "ui/onboarding/ClosableWindow.hpp"
#include "ui/onboarding/OnboardingWindowController.hpp"

#include <functional>
#include <memory>

namespace mirevale::ui {

// The first-run onboarding: when the licence agreement was accepted on an
// earlier launch it hands back at once; otherwise it shows the onboarding
// window, and when that window closes it hands back if the agreement was
// accepted meanwhile, or ends the application if it was not. Logs in the
// "onboarding" category. Main thread only.
class OnboardingController final : public Onboarding {
public:
    // A new, hidden onboarding window.
    using WindowFactory = std::function<std::unique_ptr<ClosableWindow>()>;
    // Ends the application.
    using Terminator = std::function<void()>;

    OnboardingController(std::shared_ptr<UserSettings> userSettings, WindowFactory makeWindow,
                         Terminator terminate, Logger logger);
    OnboardingController(const OnboardingController&) = delete;
    OnboardingController& operator=(const OnboardingController&) = delete;

    // Runs `completion` before returning when the agreement was accepted
    // earlier; otherwise shows the window and runs it, at most once, when the
    // window closes after the agreement, or never.
    void start(std::function<void()> completion) override;
    // The window's close handler.
    void onboardingWindowDidClose(const std::function<void()>& completion);

    // The controller of the window shown, kept after it closed.
    OnboardingWindowController* onboardingWindowController() const {
        return onboardingWindowController_.get();
    }

private:
    std::shared_ptr<UserSettings> userSettings_;
    WindowFactory makeWindow_;
    Terminator terminate_;
    Logger logger_;
    std::unique_ptr<OnboardingWindowController> onboardingWindowController_;
    // Whether the shown window's closing was handled: Qt reaches "closed"
    // both through the close button and through hiding.
    bool closeHandled_ = false;
};

} // namespace mirevale::ui
