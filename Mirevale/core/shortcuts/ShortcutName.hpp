#pragma once

#include <QString>

namespace mirevale::ShortcutName {

// The one global shortcut; it has no default, so none exists until the user records one.
inline const QString showSearchPanel = QStringLiteral("showSearchPanel");

// What the shortcut does, for a desktop that lists the shortcuts of its programs.
inline QString description(const QString& name) {
    if (name == showSearchPanel)
        return QStringLiteral("Show the search panel");
    return name;
}

} // namespace mirevale::ShortcutName
