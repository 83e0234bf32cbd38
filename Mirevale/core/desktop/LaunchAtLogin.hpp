#pragma once

#include <QString>
#include <optional>

namespace mirevale {

// Whether the desktop starts the application when the user logs in. The
// desktop keeps the state; the application stores nothing of it.
class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;
    // Asks the desktop each time.
    virtual bool isEnabled() const = 0;
    // Registers or unregisters the application; what went wrong, or nothing.
    [[nodiscard]] virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

} // namespace mirevale
