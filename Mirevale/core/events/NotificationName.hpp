#pragma once

#include <QString>

namespace mirevale::NotificationName {

// Each name is a component, a point and an event.

// No object: the panel became key while hidden, after it was centred and marked showing.
inline const QString searchPanelDidAppear = QStringLiteral("SearchPanel.didAppear");
// No object: the showing panel stopped being key, after it was hidden.
inline const QString searchPanelDidDisappear = QStringLiteral("SearchPanel.didDisappear");
// Object: a SearchBarCommand.
inline const QString searchBarPerformCommand = QStringLiteral("SearchBar.performCommand");
// No object: copy with no text selected in the search field.
inline const QString searchBarCopyWhenTextNotSelected =
    QStringLiteral("SearchBar.copyWhenTextNotSelected");
// No object.
inline const QString searchBarRefresh = QStringLiteral("SearchBar.refresh");
// No object.
inline const QString searchBarPin = QStringLiteral("SearchBar.pin");
// Object: a SettingsView::Tab.
inline const QString settingsSwitchTab = QStringLiteral("Settings.switchTab");

} // namespace mirevale::NotificationName
