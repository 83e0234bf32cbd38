#pragma once

namespace mirevale {

// The application's one identifier, in the reverse-domain form desktop entries
// are named by: it names the desktop and autostart entries, the settings file,
// the keychain service and the log subsystem.
inline constexpr char applicationId[] = "app.mirevale.Mirevale";

} // namespace mirevale
