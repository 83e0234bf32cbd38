#include "app/CompositionRoot.hpp"
#include "app/MirevaleApp.hpp"
#include "core/events/NotificationName.hpp"
#include "core/events/SettingsView.hpp"
#include "testing/FakeServices.hpp"

#include <QApplication>
#include <QQmlComponent>
#include <QtTest>

using namespace mirevale;

namespace {

int selectedTab(const ui::PreferencesWindow& window) {
    return window.view()->property("selectedTab").toInt();
}

constexpr int general = static_cast<int>(SettingsView::Tab::general);
constexpr int accounts = static_cast<int>(SettingsView::Tab::accounts);

} // namespace

// The one preferences window as the program builds it, offscreen.
class PreferencesWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::MirevaleApp::configure(*qApp, QStringLiteral("1.2.3")); }

    void init() { root_ = std::make_unique<app::CompositionRoot>(fakes_.facilities(), nullptr); }
    void cleanup() { root_.reset(); }

    // Made on the first call, before it returns: a "Settings.switchTab"
    // posted right after reaches its view.
    void theFirstOpeningMakesTheWindowAtOnce() {
        QVERIFY(root_->preferencesWindow() == nullptr);
        root_->openSettings();
        ui::PreferencesWindow* window = root_->preferencesWindow();
        QVERIFY(window != nullptr);
        QVERIFY(window->view() != nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("General"));
        QCOMPARE(window->size(), QSize(700, 440));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(selectedTab(*window), general);

        root_->services().notificationCenter.resolve()->post(NotificationName::settingsSwitchTab,
                                                             SettingsView::Tab::accounts);
        QCOMPARE(selectedTab(*window), accounts);
        QTRY_VERIFY(window->isActive());
    }

    // Later openings bring the same window forward with the tab it showed.
    void laterOpeningsKeepTheWindowAndItsTab() {
        root_->openSettings();
        ui::PreferencesWindow* window = root_->preferencesWindow();
        root_->services().notificationCenter.resolve()->post(NotificationName::settingsSwitchTab,
                                                             SettingsView::Tab::accounts);
        window->close();
        QVERIFY(!window->isVisible());
        root_->openSettings();
        QCOMPARE(root_->preferencesWindow(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(selectedTab(*window), accounts);
        QTRY_VERIFY(window->isActive());
    }

    // Opened on a tab, a new window shows it at once and an open one switches
    // to it; opened without one, the window keeps the tab it shows.
    void anOpeningMayNameTheTab() {
        root_->openSettings(SettingsView::Tab::accounts);
        ui::PreferencesWindow* window = root_->preferencesWindow();
        QVERIFY(window != nullptr);
        QCOMPARE(selectedTab(*window), accounts);
        QCOMPARE(window->title(), QStringLiteral("Accounts"));
        root_->openSettings();
        QCOMPARE(selectedTab(*window), accounts);
        root_->openSettings(SettingsView::Tab::general);
        QCOMPARE(root_->preferencesWindow(), window);
        QCOMPARE(selectedTab(*window), general);
        QCOMPARE(window->title(), QStringLiteral("General"));
    }

    // Closing hides the window and leaves the application running.
    void closingNeverQuits() {
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        root_->openSettings();
        root_->preferencesWindow()->close();
        QCoreApplication::processEvents();
        QVERIFY(!root_->preferencesWindow()->isVisible());
        QCOMPARE(lastClosed.count(), 0);
        QCOMPARE(aboutToQuit.count(), 0);
    }

    // The views open it through their services (the no-accounts message does):
    // one main-queue turn later, on the Accounts tab.
    void viewsOpenItThroughTheirServices() {
        QQmlComponent component(&root_->viewEngine());
        component.setData("import QtQml\nimport Mirevale\n"
                          "QtObject { Component.onCompleted: ViewServices.openPreferences() }",
                          QUrl(QStringLiteral("qrc:/test/Opener.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(root_->preferencesWindow() == nullptr);
        fakes_.mainQueue->runAll();
        QVERIFY(root_->preferencesWindow() != nullptr);
        QVERIFY(root_->preferencesWindow()->isVisible());
        QCOMPARE(selectedTab(*root_->preferencesWindow()), accounts);
    }

    // The tray's "Preferences" opens it one main-queue turn later.
    void theTraysPreferencesOpensItOneTurnLater() {
        auto statusBar = root_->makeStatusBarController([] {});
        QAction* preferences = nullptr;
        for (QAction* action : statusBar->menu().actions()) {
            if (action->text() == QStringLiteral("Preferences"))
                preferences = action;
        }
        QVERIFY(preferences != nullptr);
        preferences->trigger();
        QVERIFY(root_->preferencesWindow() == nullptr);
        QVERIFY(fakes_.mainQueue->runNext());
        QVERIFY(root_->preferencesWindow() != nullptr);
        QVERIFY(root_->preferencesWindow()->isVisible());
    }

    // The tray's "Quit" ends the event loop with exit code 0, also while
    // the search panel (which only hides when closed) shows.
    void theTraysQuitEndsTheApplication() {
        auto statusBar = root_->makeStatusBarController([] {});
        root_->searchPanelController().presentPanel();
        QVERIFY(root_->searchPanel().isVisible());
        QAction* quit = statusBar->menu().actions().last();
        QCOMPARE(quit->text(), QStringLiteral("Quit"));
        QTimer::singleShot(0, quit, &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
    }

private:
    testing::FakeServices fakes_;
    std::unique_ptr<app::CompositionRoot> root_;
};

QTEST_MAIN(PreferencesWindowTest)
#include "PreferencesWindowTest.moc"
