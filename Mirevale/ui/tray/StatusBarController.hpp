#pragma once

#include "core/desktop/Updater.hpp"
#include "core/desktop/UrlOpener.hpp"
#include "core/logging/Logger.hpp"
#include "core/support/TaskQueue.hpp"
#include "ui/tray/AboutWindow.hpp"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace mirevale::ui {

// The application's item in the desktop's tray and its menu: the search
// panel, the product's web pages, About, the update check, the preferences
// window and quit. A left click shows the same menu. Without a tray (some
// desktops, a bare X server) it says so once in the log and the application
// goes on; the shortcut still shows the panel. Main thread only.
class StatusBarController final : public QObject {
    Q_OBJECT

public:
    struct Services {
        // Started already.
        std::shared_ptr<Updater> updater;
        std::shared_ptr<UrlOpener> urlOpener;
        // "Preferences" opens the window one turn of this queue later.
        std::shared_ptr<TaskQueue> mainQueue;
        // Opens the preferences window and brings it forward.
        std::function<void()> openSettings;
        // Ends the application.
        std::function<void()> terminate;
        // The "general" category.
        Logger logger;
    };

    // `showSearchPanelHandle` shows the panel unless it is showing; it is kept
    // for the controller's life.
    StatusBarController(Services services, std::function<void()> showSearchPanelHandle,
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    QSystemTrayIcon& statusItem() { return *statusItem_; }
    QMenu& menu() { return *menu_; }
    // Made the first time About is chosen.
    AboutWindow* aboutWindow() const { return aboutWindow_.get(); }

    // The menu's actions.
    void openHomeWebsite();
    void openFeedbackWebsite();
    void openWebsite(const QString& address);
    void showSearchPanel();
    void showPreferences();
    void showAbout();
    void checkForUpdates();
    void quit();

private:
    QAction* addItem(const QString& title, void (StatusBarController::*action)());

    Services services_;
    std::function<void()> showSearchPanelHandle_;
    // A menu is a window of its own and cannot have a plain object as parent.
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* statusItem_ = nullptr; // a child
    std::unique_ptr<AboutWindow> aboutWindow_;
};

} // namespace mirevale::ui
