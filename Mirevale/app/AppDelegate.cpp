#include "app/AppDelegate.hpp"

#include "core/shortcuts/ShortcutName.hpp"

#include <QPointer>
#include <algorithm>

namespace mirevale::app {

bool AppDelegate::shouldResetData(const QStringList& arguments) {
    return std::ranges::any_of(
        arguments, [](const QString& argument) { return argument == resetDataArgument; });
}

AppDelegate::AppDelegate(AppParts& parts, QStringList arguments, QObject* parent)
    : QObject(parent)
    , parts_(parts)
    , arguments_(std::move(arguments))
    , logger_(parts.services().generalLogger())
    , userDefaults_(parts.services().userDefaults.resolve())
    , accountStorage_(parts.services().accountStorage.resolve())
    , accountStore_(parts.services().accountStore.resolve())
    , searchPanelController_(parts.makeSearchPanelController())
    , onboardingController_(parts.makeOnboardingController())
    , statusBarController_(parts.makeStatusBarController(
          // The menu's "Search": shows the panel, and does nothing while it shows.
          [controller = searchPanelController_] { controller->presentPanel(); })) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    logger_.notice("load controllers...");
    if (shouldResetData(arguments_))
        resetData();

    onboardingController_->start([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->onboardingCompletion();
    });

    // Attached whether or not onboarding shows; it fires once a shortcut is recorded.
    parts_.globalShortcuts().onKeyUp(ShortcutName::showSearchPanel, this,
                                     [self = QPointer<AppDelegate>(this)] {
                                         if (self)
                                             self->searchPanelController_->togglePanel();
                                     });
    logger_.notice("app finished loading.");
}

void AppDelegate::applicationWillTerminate() {
    // Every change was saved when it was made.
    logger_.notice("terminating the app...");
}

void AppDelegate::onboardingCompletion() {
    accountStore_->load();
    searchPanelController_->loadMainView();
}

void AppDelegate::resetData() {
    logger_.notice("reset app state.");
    userDefaults_->removeAllValues();
    parts_.globalShortcuts().reset({ShortcutName::showSearchPanel});
    // A failure is of no consequence here; a missing item is no failure anyway.
    static_cast<void>(accountStorage_->remove());
}

} // namespace mirevale::app
