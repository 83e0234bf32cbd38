#include "viewmodels/shared/NotificationBridge.hpp"

#include "core/events/NotificationName.hpp"
#include "core/events/NotificationReceivers.hpp"

namespace mirevale {

NotificationBridge::NotificationBridge(std::shared_ptr<NotificationCenter> center, QObject* parent)
    : QObject(parent)
    , center_(std::move(center)) {
    NotificationCenter& c = *center_;
    observations_.push_back(onSearchPanelDidAppear(c, [this] { emit searchPanelDidAppear(); }));
    observations_.push_back(
        onSearchPanelDidDisappear(c, [this] { emit searchPanelDidDisappear(); }));
    observations_.push_back(c.addObserver(
        NotificationName::searchBarPerformCommand, [this](const Notification& notification) {
            if (const auto* command = notification.objectAs<SearchBarCommand>())
                emit searchBarPerformCommand(*command);
        }));
    observations_.push_back(
        onCopyWhenTextNotSelected(c, [this] { emit searchBarCopyWhenTextNotSelected(); }));
    observations_.push_back(onSearchBarRefresh(c, [this] { emit searchBarRefresh(); }));
    observations_.push_back(onSearchBarPin(c, [this] { emit searchBarPin(); }));
    observations_.push_back(
        onSettingsSwitchTab(c, [this](SettingsView::Tab tab) { emit settingsSwitchTab(tab); }));
}

void NotificationBridge::postSearchPanelDidAppear() {
    center_->post(NotificationName::searchPanelDidAppear);
}

void NotificationBridge::postSearchPanelDidDisappear() {
    center_->post(NotificationName::searchPanelDidDisappear);
}

void NotificationBridge::postSearchBarCommand(searchbar::Command command) {
    center_->post(NotificationName::searchBarPerformCommand, SearchBarCommand(command));
}

void NotificationBridge::postSearchBarCopyWhenTextNotSelected() {
    center_->post(NotificationName::searchBarCopyWhenTextNotSelected);
}

void NotificationBridge::postSearchBarRefresh() {
    center_->post(NotificationName::searchBarRefresh);
}

void NotificationBridge::postSearchBarPin() {
    center_->post(NotificationName::searchBarPin);
}

void NotificationBridge::postSettingsSwitchTab(SettingsView::Tab tab) {
    center_->post(NotificationName::settingsSwitchTab, tab);
}

} // namespace mirevale
