#pragma once

#include "core/services/Onboarding.hpp"
#include "core/services/ServiceContainer.hpp"
#include "core/shortcuts/GlobalShortcuts.hpp"
#include "ui/panel/SearchPanelController.hpp"
#include "ui/tray/StatusBarController.hpp"

#include <functional>
#include <memory>

namespace mirevale::app {

// What the application delegate builds its long-lived controllers from, in
// the order it asks: the composition root in the program, fakes in tests.
class AppParts {
public:
    virtual ~AppParts() = default;

    virtual ServiceContainer& services() = 0;
    virtual GlobalShortcuts& globalShortcuts() = 0;
    // The hidden search panel and its controller.
    virtual std::shared_ptr<ui::SearchPanelController> makeSearchPanelController() = 0;
    virtual std::unique_ptr<Onboarding> makeOnboardingController() = 0;
    // The tray item and its menu; resolving the updater starts it.
    virtual std::unique_ptr<ui::StatusBarController>
    makeStatusBarController(std::function<void()> showSearchPanelHandle) = 0;
};

} // namespace mirevale::app
