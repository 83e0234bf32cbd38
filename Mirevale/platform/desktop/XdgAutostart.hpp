#pragma once

#include "core/desktop/LaunchAtLogin.hpp"

#include <QByteArray>
#include <QString>

namespace mirevale::platform {

// Launch at login as an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<application id>.desktop: the entry's presence
// is the state. The entry starts the executable alone, never with the
// arguments this process got (such as "-reset-data").
class XdgAutostart final : public LaunchAtLogin {
public:
    // An entry for the running executable.
    XdgAutostart();
    // An entry for the executable at this absolute path.
    explicit XdgAutostart(QString executablePath);

    bool isEnabled() const override;
    // Writes the whole entry at once (through a temporary file), or removes it.
    std::optional<QString> setEnabled(bool enabled) override;

    // Where the entry is, from the environment as it is now: XDG_CONFIG_HOME,
    // or ~/.config when that is unset, empty or not absolute.
    static QString entryPath();
    // The Exec value that runs the program at the path: the path quoted and
    // escaped as Desktop Entry files require.
    static QString execValue(const QString& executablePath);
    QByteArray entryContents() const;

private:
    QString executablePath_;
};

} // namespace mirevale::platform
