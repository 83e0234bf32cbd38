#pragma once

#include <QString>

namespace mirevale::ShortcutName {

// The one global shortcut; it has no default, so none exists until the user records one.
inline const QString showSearchPanel = QStringLiteral("showSearchPanel");

} // namespace mirevale::ShortcutName
