#include "ui/tray/StatusBarController.hpp"

#include "core/desktop/ProductLinks.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QUrl>

namespace mirevale::ui {
namespace {

const QString iconPath = QStringLiteral(":/qt/qml/Mirevale/assets/StatusBarIcon.svg");

} // namespace

StatusBarController::StatusBarController(Services services,
                                         std::function<void()> showSearchPanelHandle,
                                         QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , showSearchPanelHandle_(std::move(showSearchPanelHandle))
    , menu_(std::make_unique<QMenu>()) {
    statusItem_ = new QSystemTrayIcon(this);
    statusItem_->setIcon(QIcon(iconPath));
    statusItem_->setToolTip(QStringLiteral("Mirevale"));

    menu_->setTitle(QStringLiteral("Mirevale"));
    addItem(QStringLiteral("Search"), &StatusBarController::showSearchPanel);
    menu_->addSeparator();
    addItem(QStringLiteral("Website"), &StatusBarController::openHomeWebsite);
    addItem(QStringLiteral("Report a bug"), &StatusBarController::openFeedbackWebsite);
    addItem(QStringLiteral("Request a feature"), &StatusBarController::openFeedbackWebsite);
    menu_->addSeparator();
    addItem(QStringLiteral("About"), &StatusBarController::showAbout);
    addItem(QStringLiteral("Check for updates..."), &StatusBarController::checkForUpdates);
    addItem(QStringLiteral("Preferences"), &StatusBarController::showPreferences);
    menu_->addSeparator();
    addItem(QStringLiteral("Quit"), &StatusBarController::quit);
    statusItem_->setContextMenu(menu_.get());

    // A left click shows the same menu where the pointer is.
    connect(statusItem_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    menu_->popup(QCursor::pos());
            });

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        services_.logger.error("system tray unavailable: the status menu is not shown");
    statusItem_->show();
}

StatusBarController::~StatusBarController() {
    statusItem_->setContextMenu(nullptr);
}

QAction* StatusBarController::addItem(const QString& title, void (StatusBarController::*action)()) {
    QAction* item = menu_->addAction(title);
    // No key equivalents, and the text is shown as written.
    item->setShortcut(QKeySequence());
    item->setEnabled(true);
    connect(item, &QAction::triggered, this, action);
    return item;
}

void StatusBarController::openHomeWebsite() {
    openWebsite(ProductLinks::homePage);
}

void StatusBarController::openFeedbackWebsite() {
    openWebsite(ProductLinks::issueTracker);
}

void StatusBarController::openWebsite(const QString& address) {
    services_.urlOpener->open(QUrl(address));
}

void StatusBarController::showSearchPanel() {
    showSearchPanelHandle_();
}

void StatusBarController::showPreferences() {
    // After the menu has closed and given the focus back.
    services_.mainQueue->async([self = QPointer<StatusBarController>(this)] {
        if (self)
            self->services_.openSettings();
    });
}

void StatusBarController::showAbout() {
    if (!aboutWindow_) {
        aboutWindow_ = std::make_unique<AboutWindow>(services_.urlOpener);
        // First shown in the middle of the screen, as the platform's About panels are.
        aboutWindow_->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            aboutWindow_->move(screen->availableGeometry().center() -
                               aboutWindow_->rect().center());
    }
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void StatusBarController::checkForUpdates() {
    services_.updater->checkForUpdates();
}

void StatusBarController::quit() {
    services_.terminate();
}

} // namespace mirevale::ui
