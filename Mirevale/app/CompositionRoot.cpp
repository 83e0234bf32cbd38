#include "app/CompositionRoot.hpp"

#include "app/MirevaleApp.hpp"
#include "core/events/SettingsView.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "platform/desktop/XdgAutostart.hpp"
#include "platform/queues/SerialQueue.hpp"
#include "ui/engine/ViewEngine.hpp"
#include "ui/panel/CursorScreenLocator.hpp"
#include "ui/shared/HideWindowAction.hpp"
#include "viewmodels/onboarding/OnboardingViewModel.hpp"
#include "viewmodels/shared/ShortcutRecorderModel.hpp"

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
    , searchViewModels_(SearchViewModelFactory::sourcesOf(services_),
                        {services_.mainQueue.resolve(), services_.backgroundQueue.resolve(),
                         services_.urlOpener(), services_.clipboard(), services_.searchLogger()})
    , openPreferences_(services_.mainQueue.resolve(), services_.notificationCenter.resolve(),
                       [this](SettingsView::Tab tab) { openSettings(tab); })
    , viewServices_(notifications_) {
    viewServices_.setSearchViewModelFactory(&searchViewModels_);
    viewServices_.setOpenPreferencesAction(&openPreferences_);
    viewServices_.setUrlOpener(services_.urlOpener());
    preferencesServices_ =
        std::make_unique<ui::PreferencesServices>(ui::PreferencesServices::Services{
            .addAccount =
                [this] {
                    // Started by the first sheet, then kept: every check runs on this one thread.
                    if (!accountCheckQueue_)
                        accountCheckQueue_ = std::make_shared<platform::SerialQueue>(
                            QStringLiteral("account-check"));
                    return AddAccountModel::Services{.mirevaleAPI = services_.mirevaleAPI.resolve(),
                                                     .accountStore =
                                                         services_.accountStore.resolve(),
                                                     .mainQueue = services_.mainQueue.resolve(),
                                                     .checkQueue = accountCheckQueue_,
                                                     .logger = services_.accountsLogger()};
                },
            .accountStore = [this] { return services_.accountStore.resolve(); },
            .launchAtLogin = std::make_shared<platform::XdgAutostart>(),
            .generalLogger = services_.generalLogger(),
            .globalShortcuts = globalShortcuts_.get()});
    viewServices_.setPreferences(preferencesServices_.get());
    viewServices_.attach(*viewEngine_);
}

CompositionRoot::~CompositionRoot() {
    // The windows and their views go first, while the models they show still live.
    searchPanelView_.reset();
    preferencesWindow_.reset();
    searchPanelController_.reset();
}

std::shared_ptr<ui::SearchPanelController> CompositionRoot::makeSearchPanelController() {
    if (searchPanelController_)
        return searchPanelController_;
    auto panel = std::make_unique<ui::SearchPanel>(
        [this](ui::SearchPanel& window) { return makeSearchPanelView(window); });
    searchPanel_ = panel.get();
    searchPanelController_ = std::make_shared<ui::SearchPanelController>(
        std::move(panel), std::make_unique<ui::CursorScreenLocator>(),
        services_.notificationCenter.resolve(), services_.searchLogger());
    return searchPanelController_;
}

std::unique_ptr<Onboarding> CompositionRoot::makeOnboardingController() {
    return std::make_unique<ui::OnboardingController>(
        services_.userSettings.resolve(), [this] { return makeOnboardingWindow(); },
        &MirevaleApp::terminate, services_.onboardingLogger());
}

std::unique_ptr<ui::StatusBarController>
CompositionRoot::makeStatusBarController(std::function<void()> showSearchPanelHandle) {
    ui::StatusBarController::Services statusBarServices{
        .updater = services_.updaterController.resolve(),
        .urlOpener = services_.urlOpener(),
        .mainQueue = services_.mainQueue.resolve(),
        .openSettings = [this] { openSettings(); },
        .terminate = &MirevaleApp::terminate,
        .logger = services_.generalLogger(),
    };
    return std::make_unique<ui::StatusBarController>(std::move(statusBarServices),
                                                     std::move(showSearchPanelHandle));
}

void CompositionRoot::openSettings(std::optional<SettingsView::Tab> tab) {
    if (!preferencesWindow_) {
        preferencesWindow_ = std::make_unique<ui::PreferencesWindow>(ui::ViewEngine::createView(
            *viewEngine_, QStringLiteral("preferences/PreferencesView"),
            {{QStringLiteral("selectedTab"),
              static_cast<int>(tab.value_or(SettingsView::Tab::general))}}));
    } else if (tab) {
        preferencesWindow_->showTab(*tab);
    }
    preferencesWindow_->bringForward();
}

std::unique_ptr<QQuickItem> CompositionRoot::makeSearchPanelView(ui::SearchPanel& panel) {
    searchPanelModel_ = std::make_unique<SearchPanelViewModel>(
        services_.userSettings.resolve(), services_.notificationCenter.resolve(),
        services_.mainQueue.resolve(), clock_, services_.searchLogger());
    // Lives with the window and holds it weakly.
    auto* hideWindow = new ui::HideWindowAction(&panel, &panel);
    // The views are built while the event loop idles, so that start-up ends
    // without waiting for them (the tray answers at once); the panel finishes
    // them before it shows. Until then the content is an empty item of the
    // panel's size that they fill.
    auto content = std::make_unique<QQuickItem>();
    searchPanelView_ = std::make_unique<ui::ViewIncubation>(
        *viewEngine_, QStringLiteral("panel/SearchPanelView"),
        QVariantMap{{QStringLiteral("model"), QVariant::fromValue(searchPanelModel_.get())},
                    {QStringLiteral("hideWindow"), QVariant::fromValue(hideWindow)}},
        [content = content.get()](std::unique_ptr<QQuickItem> view) {
            if (!view)
                return;
            QQuickItem* item = view.release();
            item->setParent(content);
            item->setParentItem(content);
            item->setSize(content->size());
            QObject::connect(content, &QQuickItem::widthChanged, item,
                             [content, item] { item->setWidth(content->width()); });
            QObject::connect(content, &QQuickItem::heightChanged, item,
                             [content, item] { item->setHeight(content->height()); });
        });
    QObject::connect(&panel, &ui::SearchPanel::aboutToShow, &panel,
                     [this] { finishSearchPanelView(); });
    return content;
}

void CompositionRoot::finishSearchPanelView() {
    if (searchPanelView_)
        searchPanelView_->finishNow();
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
        *viewEngine_, QStringLiteral("onboarding/OnboardingView"),
        {{QStringLiteral("model"), QVariant::fromValue(model)},
         {QStringLiteral("hideWindow"), QVariant::fromValue(hideWindow)},
         {QStringLiteral("shortcutRecorder"), QVariant::fromValue(recorder)}});
}

} // namespace mirevale::app
