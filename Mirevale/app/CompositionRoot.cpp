#include "app/CompositionRoot.hpp"

#include "ui/CursorScreenLocator.hpp"
#include "ui/HideWindowAction.hpp"
#include "ui/ViewEngine.hpp"

namespace mirevale::app {

CompositionRoot::CompositionRoot(ServiceContainer::Facilities facilities,
                                 std::unique_ptr<HotKeyService> hotKeys,
                                 ViewFacilities viewFacilities)
    : clock_(facilities.dateProvider)
    , services_(std::move(facilities))
    , globalShortcuts_(std::make_unique<GlobalShortcuts>(
          services_.userDefaults.resolve(), std::move(hotKeys), services_.generalLogger()))
    , viewEngine_(ui::ViewEngine::make())
    , notifications_(services_.notificationCenter.resolve())
    , searchViewModels_(SearchViewModelFactory::sourcesOf(services_),
                        {services_.mainQueue.resolve(), services_.backgroundQueue.resolve(),
                         std::move(viewFacilities.urlOpener), std::move(viewFacilities.pasteboard),
                         services_.searchLogger()})
    , openPreferences_(services_.mainQueue.resolve(), services_.notificationCenter.resolve(),
                       [this] {
                           if (openSettings_)
                               openSettings_();
                       })
    , viewServices_(notifications_) {
    viewServices_.setSearchViewModelFactory(&searchViewModels_);
    viewServices_.setOpenPreferencesAction(&openPreferences_);
    viewServices_.attach(*viewEngine_);

    auto panel = std::make_unique<ui::SearchPanel>(
        [this](ui::SearchPanel& window) { return makeSearchPanelView(window); });
    searchPanel_ = panel.get();
    searchPanelController_ = std::make_unique<ui::SearchPanelController>(
        std::move(panel), std::make_unique<ui::CursorScreenLocator>(),
        services_.notificationCenter.resolve(), services_.searchLogger());
}

CompositionRoot::~CompositionRoot() {
    // The panel and its views go first, while the models they show still live.
    searchPanelController_.reset();
}

void CompositionRoot::setOpenSettings(OpenPreferencesAction::OpenSettings openSettings) {
    openSettings_ = std::move(openSettings);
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

} // namespace mirevale::app
