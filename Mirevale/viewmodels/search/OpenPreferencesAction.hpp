#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/support/TaskQueue.hpp"

#include <functional>
#include <memory>

namespace mirevale {

// What the no-accounts message's "Open preferences" does: one main-queue turn
// later, open the preferences window, then post "Settings.switchTab" with the
// Accounts tab, both in that turn.
//
// `openSettings` must have made the window (and its listener) by the time it
// returns: a window opened for the first time then gets the tab switch too,
// instead of missing a post that came before it existed.
class OpenPreferencesAction {
public:
    using OpenSettings = std::function<void()>;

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
