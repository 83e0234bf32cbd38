#pragma once

namespace mirevale {

// The software updater as the status-bar menu uses it: started once at launch,
// and asked to check for updates from the menu. It never downloads or runs
// anything.
class Updater {
public:
    virtual ~Updater() = default;

    virtual void start() = 0;
    virtual bool isStarted() const = 0;
    // Shows the user where newer versions are.
    virtual void checkForUpdates() = 0;
};

} // namespace mirevale
