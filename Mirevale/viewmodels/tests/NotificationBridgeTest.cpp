#include "viewmodels/shared/NotificationBridge.hpp"

#include "core/events/NotificationName.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;

class NotificationBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void theDisappearingPanelBecomesASignal() {
        const auto center = std::make_shared<NotificationCenter>();
        NotificationBridge bridge(center);
        QSignalSpy spy(&bridge, &NotificationBridge::searchPanelDidDisappear);
        center->post(NotificationName::searchPanelDidDisappear);
        center->post(NotificationName::searchPanelDidAppear);
        QCOMPARE(spy.count(), 1);
    }

    // Only a tab reaches the preferences view; an int, a text or nothing does not.
    void onlyATabSwitchesTheTab() {
        const auto center = std::make_shared<NotificationCenter>();
        NotificationBridge bridge(center);
        QSignalSpy tabs(&bridge, &NotificationBridge::settingsSwitchTab);

        center->post(NotificationName::settingsSwitchTab, SettingsView::Tab::accounts);
        center->post(NotificationName::settingsSwitchTab, int(SettingsView::Tab::accounts));
        center->post(NotificationName::settingsSwitchTab, QStringLiteral("accounts"));
        center->post(NotificationName::settingsSwitchTab);

        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.first().first().value<SettingsView::Tab>(), SettingsView::Tab::accounts);
    }

    void aDestroyedBridgeIsNoLongerCalled() {
        const auto center = std::make_shared<NotificationCenter>();
        auto bridge = std::make_unique<NotificationBridge>(center);
        bridge.reset();
        center->post(NotificationName::searchPanelDidDisappear);
        center->post(NotificationName::settingsSwitchTab, SettingsView::Tab::general);
    }
};

QTEST_GUILESS_MAIN(NotificationBridgeTest)
#include "NotificationBridgeTest.moc"
