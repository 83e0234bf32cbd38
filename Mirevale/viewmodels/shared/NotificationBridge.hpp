#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/events/SettingsView.hpp"

#include <QObject>
#include <memory>
#include <vector>

namespace mirevale {

// The notifications that views receive, each as a signal. Objects keep their
// exact types on the way, so a view that expects a tab never gets an int or a
// text. The search field's commands are not among them: they reach the
// panel's models in C++.
class NotificationBridge : public QObject {
    Q_OBJECT

public:
    explicit NotificationBridge(std::shared_ptr<NotificationCenter> center,
                                QObject* parent = nullptr);

signals:
    // The panel hid: its popovers close.
    void searchPanelDidDisappear();
    // The preferences window shows the tab.
    void settingsSwitchTab(mirevale::SettingsView::Tab tab);

private:
    std::vector<NotificationCenter::Observation> observations_;
};

} // namespace mirevale
