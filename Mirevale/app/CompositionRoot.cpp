#include "app/CompositionRoot.hpp"

#include "core/ShortcutName.hpp"
#include "ui/CursorScreenLocator.hpp"
#include "ui/HideWindowAction.hpp"
#include "ui/ViewEngine.hpp"
#include "viewmodels/OnboardingViewModel.hpp"
#include "viewmodels/ShortcutRecorderModel.hpp"

#include <QCoreApplication>

namespace mirevale::app {

CompositionRoot::CompositionRoot(ServiceContainer::Facilities facilities,
                                 std::unique_ptr<HotKeyService> hotKeys)
    : clock_(facilities.dateProvider)
    , services_(std::move(facilities))
    , globalShortcuts_(std::make_unique<GlobalShortcuts>(
          services_.userDefaults.resolve(), std::move(hotKeys), services_.generalLogger()))
    , viewEngine_(ui::ViewEngine::make())
    , notifications_(services_.notificationCenter.resolve())
    , viewServices_(notifications_) {
    viewServices_.attach(*viewEngine_);

    auto panel = std::make_unique<ui::SearchPanel>(
        [this](ui::SearchPanel& window) { return makeSearchPanelView(window); });
    searchPanel_ = panel.get();
    searchPanelController_ = std::make_unique<ui::SearchPanelController>(
        std::move(panel), std::make_unique<ui::CursorScreenLocator>(),
        services_.notificationCenter.resolve(), services_.searchLogger());

    onboardingController_ = std::make_unique<ui::OnboardingController>(
        services_.userSettings.resolve(), [this] { return makeOnboardingWindow(); },
        [] { QCoreApplication::exit(0); }, services_.onboardingLogger());
}

CompositionRoot::~CompositionRoot() {
    // The windows and their views go first, while the models they show still live.
    onboardingController_.reset();
    searchPanelController_.reset();
}

std::unique_ptr<QQuickItem> CompositionRoot::makeSearchPanelView(ui::SearchPanel& panel) {
    searchPanelModel_ = std::make_unique<SearchPanelViewModel>(
        services_.userSettings.resolve(), services_.notificationCenter.resolve(), clock_,
        services_.searchLogger());
    // Lives with the window and holds it weakly.
    auto* hideWindow = new ui::HideWindowAction(&panel, &panel);
    return ui::ViewEngine::createView(
        *viewEngine_, QStringLiteral("SearchPanelView"),
        {{QStringLiteral("model"), QVariant::fromValue(searchPanelModel_.get())},
         {QStringLiteral("hideWindow"), QVariant::fromValue(hideWindow)}});
}

std::unique_ptr<ui::OnboardingWindow> CompositionRoot::makeOnboardingWindow() {
    return std::make_unique<ui::OnboardingWindow>(
        [this](ui::OnboardingWindow& window) { return makeOnboardingView(window); });
}

std::unique_ptr<QQuickItem> CompositionRoot::makeOnboardingView(ui::OnboardingWindow& window) {
    // Live with the window, which drops its views before them.
    auto* model =
        new OnboardingViewModel(services_.userSettings.resolve(), globalShortcuts_.get(), &window);
    auto* recorder =
        new ShortcutRecorderModel(globalShortcuts_.get(), ShortcutName::showSearchPanel, &window);
    auto* hideWindow = new ui::HideWindowAction(&window, &window);
    return ui::ViewEngine::createView(
        *viewEngine_, QStringLiteral("OnboardingView"),
        {{QStringLiteral("model"), QVariant::fromValue(model)},
         {QStringLiteral("hideWindow"), QVariant::fromValue(hideWindow)},
         {QStringLiteral("shortcutRecorder"), QVariant::fromValue(recorder)}});
}

} // namespace mirevale::app
