#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/events/SearchBarCommand.hpp"
#include "core/events/SettingsView.hpp"

#include <QObject>
#include <memory>
#include <vector>

namespace mirevale {

// The notification centre as QML sees it: each of the application's
// notifications arrives as a signal, and QML posts through the invokables.
// Objects keep their exact types on the way, so a receiver that expects a
// command or a tab never gets an int or a text.
class NotificationBridge : public QObject {
    Q_OBJECT

public:
    explicit NotificationBridge(std::shared_ptr<NotificationCenter> center,
                                QObject* parent = nullptr);

    Q_INVOKABLE void postSearchPanelDidAppear();
    Q_INVOKABLE void postSearchPanelDidDisappear();
    Q_INVOKABLE void postSearchBarCommand(mirevale::searchbar::Command command);
    Q_INVOKABLE void postSearchBarCopyWhenTextNotSelected();
    Q_INVOKABLE void postSearchBarRefresh();
    Q_INVOKABLE void postSearchBarPin();
    Q_INVOKABLE void postSettingsSwitchTab(mirevale::SettingsView::Tab tab);

signals:
    void searchPanelDidAppear();
    void searchPanelDidDisappear();
    void searchBarPerformCommand(mirevale::searchbar::Command command);
    void searchBarCopyWhenTextNotSelected();
    void searchBarRefresh();
    void searchBarPin();
    void settingsSwitchTab(mirevale::SettingsView::Tab tab);

private:
    std::shared_ptr<NotificationCenter> center_;
    std::vector<NotificationCenter::Observation> observations_;
};

} // namespace mirevale
