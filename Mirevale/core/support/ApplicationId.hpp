#pragma once

namespace mirevale {

// The application's one identifier: it names the settings file, the keychain
// service and the log subsystem.
inline constexpr char bundleIdentifier[] = "app.mirevale.Mirevale";

} // namespace mirevale
