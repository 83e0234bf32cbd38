#pragma once

#include "app/AppParts.hpp"
#include "core/events/SettingsView.hpp"
#include "core/services/ServiceContainer.hpp"
#include "core/shortcuts/GlobalShortcuts.hpp"
#include "core/shortcuts/HotKeyService.hpp"
#include "core/support/TaskQueue.hpp"
#include "ui/engine/ViewIncubation.hpp"
#include "ui/engine/ViewServices.hpp"
#include "ui/onboarding/OnboardingController.hpp"
#include "ui/onboarding/OnboardingWindow.hpp"
#include "ui/panel/SearchPanel.hpp"
#include "ui/panel/SearchPanelController.hpp"
#include "ui/preferences/PreferencesServices.hpp"
#include "ui/preferences/PreferencesWindow.hpp"
#include "viewmodels/panel/SearchPanelViewModel.hpp"
#include "viewmodels/search/OpenPreferencesAction.hpp"
#include "viewmodels/search/SearchViewModelFactory.hpp"
#include "viewmodels/shared/NotificationBridge.hpp"

#include <QQmlEngine>
#include <memory>
#include <optional>

namespace mirevale::app {

// The one place that builds the application's objects and wires them. It is
// made after the application object and before any view, and kept to exit;
// views reach services through it, never through a global: it owns the one
// view engine of every window and the ViewServices that the views read, and
// hands each window's root view its view models as required properties. The
// application delegate builds its controllers through it.
class CompositionRoot final : public AppParts {
public:
    // `hotKeys` may be null: shortcuts are then kept but never fire.
    CompositionRoot(ServiceContainer::Facilities facilities,
                    std::unique_ptr<HotKeyService> hotKeys);
    ~CompositionRoot() override;
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    ServiceContainer& services() override { return services_; }
    // The global keyboard shortcuts, stored in the user defaults.
    GlobalShortcuts& globalShortcuts() override { return *globalShortcuts_; }
    QQmlEngine& viewEngine() { return *viewEngine_; }

    // The one search panel and its controller, built hidden at the first call;
    // its content is installed by loadMainView().
    std::shared_ptr<ui::SearchPanelController> makeSearchPanelController() override;
    ui::SearchPanelController& searchPanelController() { return *makeSearchPanelController(); }
    ui::SearchPanel& searchPanel() {
        makeSearchPanelController();
        return *searchPanel_;
    }
    // The panel content's state, once the content is installed.
    SearchPanelViewModel* searchPanelModel() const { return searchPanelModel_.get(); }
    // Builds the rest of the panel's views at once; they are built while the
    // event loop idles after the content is installed, and at the latest when
    // the panel shows.
    void finishSearchPanelView();
    // A new, hidden onboarding window with its views.
    std::unique_ptr<ui::OnboardingWindow> makeOnboardingWindow();

    std::unique_ptr<Onboarding> makeOnboardingController() override;
    std::unique_ptr<ui::StatusBarController>
    makeStatusBarController(std::function<void()> showSearchPanelHandle) override;

    // Opens the one preferences window and activates it, on the given tab, or
    // else on the General tab when it is made and on the tab it shows later.
    void openSettings(std::optional<SettingsView::Tab> tab = std::nullopt);
    // Nothing until the first openSettings().
    ui::PreferencesWindow* preferencesWindow() const { return preferencesWindow_.get(); }

private:
    std::unique_ptr<QQuickItem> makeSearchPanelView(ui::SearchPanel& panel);
    std::unique_ptr<QQuickItem> makeOnboardingView(ui::OnboardingWindow& window);

    std::function<SearchPanelViewModel::Date()> clock_;
    ServiceContainer services_;
    std::unique_ptr<GlobalShortcuts> globalShortcuts_;
    // Views are destroyed before the engine that made them: declared first.
    std::unique_ptr<QQmlEngine> viewEngine_;
    NotificationBridge notifications_;
    // The add-account check's worker: one for every sheet, so checks run one after the other.
    std::shared_ptr<TaskQueue> accountCheckQueue_;
    std::unique_ptr<ui::PreferencesServices> preferencesServices_;
    SearchViewModelFactory searchViewModels_;
    OpenPreferencesAction openPreferences_;
    ui::ViewServices viewServices_;
    std::unique_ptr<SearchPanelViewModel> searchPanelModel_;
    ui::SearchPanel* searchPanel_ = nullptr; // owned by its controller
    std::shared_ptr<ui::SearchPanelController> searchPanelController_;
    // The panel's view while it is being built, and after.
    std::unique_ptr<ui::ViewIncubation> searchPanelView_;
    std::unique_ptr<ui::PreferencesWindow> preferencesWindow_;
};

} // namespace mirevale::app
