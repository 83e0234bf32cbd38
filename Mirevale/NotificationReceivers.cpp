#include "NotificationReceivers.hpp"

#include "NotificationName.hpp"

namespace mirevale {
namespace {

Observation onName(platform::NotificationCenter& center, const QString& name,
                   std::function<void()> action) {
    return center.addObserver(
        name, [action = std::move(action)](const platform::Notification&) { action(); });
}

} // namespace

Observation onSearchPanelDidAppear(platform::NotificationCenter& center,
                                   std::function<void()> action) {
    return onName(center, NotificationName::searchPanelDidAppear, std::move(action));
}

Observation onSearchPanelDidDisappear(platform::NotificationCenter& center,
                                      std::function<void()> action) {
    return onName(center, NotificationName::searchPanelDidDisappear, std::move(action));
}

Observation onSearchBarCommand(platform::NotificationCenter& center, SearchBarCommand command,
                               std::function<void()> action) {
    return center.addObserver(
        NotificationName::searchBarPerformCommand,
        [command, action = std::move(action)](const platform::Notification& notification) {
            const auto* posted = notification.objectAs<SearchBarCommand>();
            if (posted && *posted == command)
                action();
        });
}

Observation onCopyWhenTextNotSelected(platform::NotificationCenter& center,
                                      std::function<void()> action) {
    return onName(center, NotificationName::searchBarCopyWhenTextNotSelected, std::move(action));
}

Observation onSearchBarRefresh(platform::NotificationCenter& center, std::function<void()> action) {
    return onName(center, NotificationName::searchBarRefresh, std::move(action));
}

Observation onSearchBarPin(platform::NotificationCenter& center, std::function<void()> action) {
    return onName(center, NotificationName::searchBarPin, std::move(action));
}

Observation onSettingsSwitchTab(platform::NotificationCenter& center,
                                std::function<void(SettingsView::Tab)> action) {
    return center.addObserver(
        NotificationName::settingsSwitchTab,
        [action = std::move(action)](const platform::Notification& notification) {
            if (const auto* tab = notification.objectAs<SettingsView::Tab>())
                action(*tab);
        });
}

} // namespace mirevale
