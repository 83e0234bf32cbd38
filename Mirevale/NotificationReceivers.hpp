#pragma once

#include "SearchBarCommand.hpp"
#include "SettingsView.hpp"
#include "platform/NotificationCenter.hpp"

#include <functional>

namespace mirevale {

// Subscriptions to the application's notifications; each lasts as long as the
// returned observation is kept. Objects are matched by exact type, so an object
// of any other kind, or none, reaches no action that expects one.
using Observation = platform::NotificationCenter::Observation;

[[nodiscard]] Observation onSearchPanelDidAppear(platform::NotificationCenter& center,
                                                 std::function<void()> action);
[[nodiscard]] Observation onSearchPanelDidDisappear(platform::NotificationCenter& center,
                                                    std::function<void()> action);
// Runs the action only when the object is this very command.
[[nodiscard]] Observation onSearchBarCommand(platform::NotificationCenter& center,
                                             SearchBarCommand command,
                                             std::function<void()> action);
[[nodiscard]] Observation onCopyWhenTextNotSelected(platform::NotificationCenter& center,
                                                    std::function<void()> action);
[[nodiscard]] Observation onSearchBarRefresh(platform::NotificationCenter& center,
                                             std::function<void()> action);
[[nodiscard]] Observation onSearchBarPin(platform::NotificationCenter& center,
                                         std::function<void()> action);
// Runs the action with the tab when the object is a SettingsView::Tab.
[[nodiscard]] Observation onSettingsSwitchTab(platform::NotificationCenter& center,
                                              std::function<void(SettingsView::Tab)> action);

} // namespace mirevale
