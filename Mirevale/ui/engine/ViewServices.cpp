#include "ui/engine/ViewServices.hpp"

#include "ui/shared/HideWindowAction.hpp"

#include <QPointer>
#include <QQmlEngine>

namespace mirevale::ui {
namespace {

constexpr char engineProperty[] = "mirevaleViewServices";

} // namespace

ViewServices::ViewServices(NotificationBridge& notifications, QObject* parent)
    : QObject(parent)
    , notifications_(notifications) {}

void ViewServices::setPreferences(PreferencesServices* preferences) {
    preferences_ = preferences;
    if (preferences_)
        QJSEngine::setObjectOwnership(preferences_, QJSEngine::CppOwnership);
}

void ViewServices::setSearchViewModelFactory(const SearchViewModelFactory* factory) {
    searchViewModels_ = factory;
}

void ViewServices::setOpenPreferencesAction(const OpenPreferencesAction* action) {
    openPreferences_ = action;
}

void ViewServices::setUrlOpener(std::shared_ptr<UrlOpener> urlOpener) {
    urlOpener_ = std::move(urlOpener);
}

SearchViewModelBase* ViewServices::makeSearchViewModel(SearchTab tab, SearchPanelViewModel* panel,
                                                       HideWindowAction* hideWindow,
                                                       QObject* owner) const {
    if (!searchViewModels_ || !owner) {
        qCritical("no search view model without a factory and an owner");
        return nullptr;
    }
    SearchViewModelBase* const model = searchViewModels_->make(
        tab,
        [hide = QPointer<HideWindowAction>(hideWindow)] {
            if (hide)
                (*hide)();
        },
        owner);
    // A parent alone does not keep the engine from claiming an object that an
    // invokable returns.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    if (panel)
        panel->showSearch(model);
    return model;
}

void ViewServices::openPreferences() const {
    if (openPreferences_)
        (*openPreferences_)();
}

void ViewServices::openUrl(const QUrl& url) const {
    if (urlOpener_)
        urlOpener_->open(url);
}

void ViewServices::attach(QQmlEngine& engine) {
    // The composition root owns this object, not the engine.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&notifications_, QJSEngine::CppOwnership);
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

ViewServices* ViewServices::create(QQmlEngine* engine, QJSEngine*) {
    auto* services =
        qobject_cast<ViewServices*>(engine->property(engineProperty).value<QObject*>());
    if (!services)
        qCritical("the view engine has no services attached");
    return services;
}

} // namespace mirevale::ui
