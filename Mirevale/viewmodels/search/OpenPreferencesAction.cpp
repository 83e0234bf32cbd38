#include "viewmodels/search/OpenPreferencesAction.hpp"

#include "core/events/NotificationName.hpp"

namespace mirevale {

OpenPreferencesAction::OpenPreferencesAction(std::shared_ptr<TaskQueue> mainQueue,
                                             std::shared_ptr<NotificationCenter> notificationCenter,
                                             OpenSettings openSettings)
    : mainQueue_(std::move(mainQueue))
    , notificationCenter_(std::move(notificationCenter))
    , openSettings_(std::move(openSettings)) {}

void OpenPreferencesAction::operator()() const {
    mainQueue_->async([center = notificationCenter_, openSettings = openSettings_] {
        constexpr SettingsView::Tab tab = SettingsView::Tab::accounts;
        if (openSettings)
            openSettings(tab);
        center->post(NotificationName::settingsSwitchTab, tab);
    });
}

} // namespace mirevale
