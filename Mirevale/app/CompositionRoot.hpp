#pragma once

#include "core/GlobalShortcuts.hpp"
#include "core/HotKeyService.hpp"
#include "core/ServiceContainer.hpp"
#include "ui/OnboardingController.hpp"
#include "ui/OnboardingWindow.hpp"
#include "ui/SearchPanel.hpp"
#include "ui/SearchPanelController.hpp"
#include "ui/ViewServices.hpp"
#include "viewmodels/NotificationBridge.hpp"
#include "viewmodels/SearchPanelViewModel.hpp"

#include <QQmlEngine>
#include <memory>

namespace mirevale::app {

// The one place that builds the application's objects and wires them. It is
// made after the application object and before any view, and kept to exit;
// views reach services through it, never through a global: it owns the one
// view engine of every window and the ViewServices that the views read, and
// hands each window's root view its view models as required properties.
class CompositionRoot {
public:
    // `hotKeys` may be null: shortcuts are then kept but never fire.
    CompositionRoot(ServiceContainer::Facilities facilities,
                    std::unique_ptr<HotKeyService> hotKeys);
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    ServiceContainer& services() { return services_; }
    // The global keyboard shortcuts, stored in the user defaults.
    GlobalShortcuts& globalShortcuts() { return *globalShortcuts_; }
    QQmlEngine& viewEngine() { return *viewEngine_; }
    // Built hidden; its content is installed by loadMainView().
    ui::SearchPanelController& searchPanelController() { return *searchPanelController_; }
    ui::SearchPanel& searchPanel() { return *searchPanel_; }
    // The panel content's state, once the content is installed.
    SearchPanelViewModel* searchPanelModel() const { return searchPanelModel_.get(); }
    // The first-run onboarding; its refusal ends the application's event loop.
    ui::OnboardingController& onboardingController() { return *onboardingController_; }
    // A new, hidden onboarding window with its views.
    std::unique_ptr<ui::OnboardingWindow> makeOnboardingWindow();

private:
    std::unique_ptr<QQuickItem> makeSearchPanelView(ui::SearchPanel& panel);
    std::unique_ptr<QQuickItem> makeOnboardingView(ui::OnboardingWindow& window);

    std::function<SearchPanelViewModel::Date()> clock_;
    ServiceContainer services_;
    std::unique_ptr<GlobalShortcuts> globalShortcuts_;
    // Views are destroyed before the engine that made them: declared first.
    std::unique_ptr<QQmlEngine> viewEngine_;
    NotificationBridge notifications_;
    ui::ViewServices viewServices_;
    std::unique_ptr<SearchPanelViewModel> searchPanelModel_;
    ui::SearchPanel* searchPanel_ = nullptr; // owned by its controller
    std::unique_ptr<ui::SearchPanelController> searchPanelController_;
    std::unique_ptr<ui::OnboardingController> onboardingController_;
};

} // namespace mirevale::app
