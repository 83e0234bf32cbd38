#pragma once

#include <QObject>

namespace mirevale {

// The preferences window. Its views live in QML; the core needs only its tabs,
// which other parts name to switch the window to one of them. A gadget, so QML
// and logs know the tabs by name.
struct SettingsView {
    Q_GADGET

public:
    enum class Tab { accounts, general };
    Q_ENUM(Tab)
};

} // namespace mirevale
