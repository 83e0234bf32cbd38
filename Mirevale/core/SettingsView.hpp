#pragma once

namespace mirevale {

// The preferences window. Its views live in QML; the core needs only its tabs,
// which other parts name to switch the window to one of them.
struct SettingsView {
    enum class Tab { accounts, general };
};

} // namespace mirevale
