#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/events/SearchBarCommand.hpp"
#include "core/events/SettingsView.hpp"

#include <functional>

namespace mirevale {

// Subscriptions to the application's notifications; each lasts as long as the
// returned observation is kept. Objects are matched by exact type, so an object
// of any other kind, or none, reaches no action that expects one.
using Observation = NotificationCenter::Observation;

[[nodiscard]] Observation onSearchPanelDidAppear(NotificationCenter& center,
                                                 std::function<void()> action);
[[nodiscard]] Observation onSearchPanelDidDisappear(NotificationCenter& center,
                                                    std::function<void()> action);
// Runs the action only when the object is this very command.
[[nodiscard]] Observation onSearchBarCommand(NotificationCenter& center, SearchBarCommand command,
                                             std::function<void()> action);
[[nodiscard]] Observation onCopyWhenTextNotSelected(NotificationCenter& center,
                                                    std::function<void()> action);
[[nodiscard]] Observation onSearchBarRefresh(NotificationCenter& center,
                                             std::function<void()> action);
[[nodiscard]] Observation onSearchBarPin(NotificationCenter& center, std::function<void()> action);
// Runs the action with the tab when the object is a SettingsView::Tab.
[[nodiscard]] Observation onSettingsSwitchTab(NotificationCenter& center,
                                              std::function<void(SettingsView::Tab)> action);

} // namespace mirevale
