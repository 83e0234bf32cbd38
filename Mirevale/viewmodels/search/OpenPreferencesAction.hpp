#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/events/SettingsView.hpp"
#include "core/support/TaskQueue.hpp"

#include <functional>
#include <memory>

namespace mirevale {

// What the no-accounts message's "Open preferences" does: one main-queue turn
// later, open the preferences window on its Accounts tab, then post
// "Settings.switchTab" with that tab for whoever else listens, both in that turn.
class OpenPreferencesAction {
public:
    // Opens the preferences window (or brings it forward) showing the tab.
    using OpenSettings = std::function<void(SettingsView::Tab)>;

    OpenPreferencesAction(std::shared_ptr<TaskQueue> mainQueue,
                          std::shared_ptr<NotificationCenter> notificationCenter,
                          OpenSettings openSettings);

    // Schedules the work and returns at once.
    void operator()() const;

private:
    std::shared_ptr<TaskQueue> mainQueue_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    OpenSettings openSettings_;
};

} // namespace mirevale
