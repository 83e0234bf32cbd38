#pragma once

#include "core/desktop/LaunchAtLogin.hpp"
#include "core/logging/Logger.hpp"

#include <QObject>
#include <memory>

namespace mirevale {

// The General tab's launch-at-login switch. The state is the desktop's and is
// read again each time it is asked for; after every change, successful or
// not, launchAtLoginChanged tells the switch to show the real state.
class GeneralSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)

public:
    // The logger of the "general" category.
    GeneralSettingsModel(std::shared_ptr<LaunchAtLogin> launchAtLogin, Logger logger,
                         QObject* parent = nullptr);

    bool launchAtLogin() const;
    // A failure is logged, and the state stays what the desktop has.
    void setLaunchAtLogin(bool enabled);

    // Reads the state again (when the tab is shown).
    Q_INVOKABLE void refresh();

signals:
    void launchAtLoginChanged();

private:
    std::shared_ptr<LaunchAtLogin> launchAtLogin_;
    Logger logger_;
};

} // namespace mirevale
