#pragma once

#include "core/desktop/UrlOpener.hpp"
#include "ui/preferences/PreferencesServices.hpp"
#include "ui/shared/HideWindowAction.hpp"
#include "viewmodels/panel/SearchPanelViewModel.hpp"
#include "viewmodels/search/OpenPreferencesAction.hpp"
#include "viewmodels/search/SearchTab.hpp"
#include "viewmodels/search/SearchViewModelBase.hpp"
#include "viewmodels/search/SearchViewModelFactory.hpp"
#include "viewmodels/shared/NotificationBridge.hpp"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace mirevale::ui {

// The application's services as the views see them, through the singleton
// `ViewServices` of the Mirevale module. The composition root owns the one
// instance and attaches it to the view engine before any view is made; each
// engine answers with the instance attached to it, so nothing is global.
class ViewServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The notifications views receive, as signals.
    Q_PROPERTY(mirevale::NotificationBridge* notifications READ notifications CONSTANT)
    // The preferences views' models and help links; set before any view is made.
    Q_PROPERTY(mirevale::ui::PreferencesServices* preferences READ preferences CONSTANT)

public:
    explicit ViewServices(NotificationBridge& notifications, QObject* parent = nullptr);

    NotificationBridge* notifications() const { return &notifications_; }
    PreferencesServices* preferences() const { return preferences_; }
    // Kept by the caller for as long as views may use it.
    void setPreferences(PreferencesServices* preferences);

    // Where the result tabs' view models come from; the composition root
    // provides it before any tab is built.
    void setSearchViewModelFactory(const SearchViewModelFactory* factory);
    // What "Open preferences" does.
    void setOpenPreferencesAction(const OpenPreferencesAction* action);
    // How the views' links open their pages.
    void setUrlOpener(std::shared_ptr<UrlOpener> urlOpener);

    // A new search view model for the tab, owned by `owner` (the tab's view),
    // never by the script engine: a model collected late would still watch the
    // account store and reload. It hides the window through `hideWindow`, and
    // is from now on the search the panel shows: it gets the panel's query
    // and the search field's keys.
    Q_INVOKABLE mirevale::SearchViewModelBase*
    makeSearchViewModel(mirevale::searchtab::SearchTab tab, mirevale::SearchPanelViewModel* panel,
                        mirevale::ui::HideWindowAction* hideWindow, QObject* owner) const;
    // The no-accounts message's button: the preferences window on its Accounts
    // tab, one main-queue turn later.
    Q_INVOKABLE void openPreferences() const;
    // A link's page, in the browser, as every link of the program opens.
    Q_INVOKABLE void openUrl(const QUrl& url) const;

    // Makes these the services of the views that the engine builds.
    void attach(QQmlEngine& engine);
    // The instance attached to the engine; QML calls it on first use.
    static ViewServices* create(QQmlEngine* engine, QJSEngine* scriptEngine);

private:
    NotificationBridge& notifications_;
    PreferencesServices* preferences_ = nullptr;
    const SearchViewModelFactory* searchViewModels_ = nullptr;
    const OpenPreferencesAction* openPreferences_ = nullptr;
    std::shared_ptr<UrlOpener> urlOpener_;
};

} // namespace mirevale::ui
