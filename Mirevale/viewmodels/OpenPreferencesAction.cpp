#include "viewmodels/OpenPreferencesAction.hpp"

#include "core/NotificationName.hpp"
#include "core/SettingsView.hpp"

namespace mirevale {

OpenPreferencesAction::OpenPreferencesAction(std::shared_ptr<TaskQueue> mainQueue,
                                             std::shared_ptr<NotificationCenter> notificationCenter,
                                             OpenSettings openSettings)
    : mainQueue_(std::move(mainQueue))
    , notificationCenter_(std::move(notificationCenter))
    , openSettings_(std::move(openSettings)) {}

void OpenPreferencesAction::operator()() const {
    mainQueue_->async([center = notificationCenter_, openSettings = openSettings_] {
        if (openSettings)
            openSettings();
        center->post(NotificationName::settingsSwitchTab, SettingsView::Tab::accounts);
    });
}

} // namespace mirevale
