#include "core/events/NotificationReceivers.hpp"

#include "core/events/NotificationName.hpp"

namespace mirevale {
namespace {

Observation onName(NotificationCenter& center, const QString& name, std::function<void()> action) {
    return center.addObserver(name,
                              [action = std::move(action)](const Notification&) { action(); });
}

} // namespace

Observation onSearchPanelDidAppear(NotificationCenter& center, std::function<void()> action) {
    return onName(center, NotificationName::searchPanelDidAppear, std::move(action));
}

Observation onSearchPanelDidDisappear(NotificationCenter& center, std::function<void()> action) {
    return onName(center, NotificationName::searchPanelDidDisappear, std::move(action));
}

Observation onSearchBarCommand(NotificationCenter& center, SearchBarCommand command,
                               std::function<void()> action) {
    return center.addObserver(
        NotificationName::searchBarPerformCommand,
        [command, action = std::move(action)](const Notification& notification) {
            const auto* posted = notification.objectAs<SearchBarCommand>();
            if (posted && *posted == command)
                action();
        });
}

Observation onCopyWhenTextNotSelected(NotificationCenter& center, std::function<void()> action) {
    return onName(center, NotificationName::searchBarCopyWhenTextNotSelected, std::move(action));
}

Observation onSearchBarRefresh(NotificationCenter& center, std::function<void()> action) {
    return onName(center, NotificationName::searchBarRefresh, std::move(action));
}

Observation onSearchBarPin(NotificationCenter& center, std::function<void()> action) {
    return onName(center, NotificationName::searchBarPin, std::move(action));
}

Observation onSettingsSwitchTab(NotificationCenter& center,
                                std::function<void(SettingsView::Tab)> action) {
    return center.addObserver(NotificationName::settingsSwitchTab,
                              [action = std::move(action)](const Notification& notification) {
                                  if (const auto* tab = notification.objectAs<SettingsView::Tab>())
                                      action(*tab);
                              });
}

} // namespace mirevale
