#pragma once

#include <QString>

namespace mirevale {

// The software updater as the status-bar menu uses it: started once at launch,
// and asked to check for updates from the menu.
class Updater {
public:
    virtual ~Updater() = default;

    virtual void start() = 0;
    virtual bool isStarted() const = 0;
    // What the check found, as the text the menu shows the user.
    virtual QString checkForUpdates() = 0;
};

} // namespace mirevale
