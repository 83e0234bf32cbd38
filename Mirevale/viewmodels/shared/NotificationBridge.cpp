#include "viewmodels/shared/NotificationBridge.hpp"

#include "core/events/NotificationReceivers.hpp"

namespace mirevale {

NotificationBridge::NotificationBridge(std::shared_ptr<NotificationCenter> center, QObject* parent)
    : QObject(parent) {
    observations_.push_back(
        onSearchPanelDidDisappear(*center, [this] { emit searchPanelDidDisappear(); }));
    observations_.push_back(onSettingsSwitchTab(
        *center, [this](SettingsView::Tab tab) { emit settingsSwitchTab(tab); }));
}

} // namespace mirevale
