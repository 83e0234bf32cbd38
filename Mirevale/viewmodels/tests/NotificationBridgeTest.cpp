#include "viewmodels/shared/NotificationBridge.hpp"

#include "core/events/NotificationName.hpp"
#include "core/events/NotificationReceivers.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;

class NotificationBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void postsBecomeSignals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("didAppear")
            << NotificationName::searchPanelDidAppear << QByteArray(SIGNAL(searchPanelDidAppear()));
        QTest::newRow("didDisappear") << NotificationName::searchPanelDidDisappear
                                      << QByteArray(SIGNAL(searchPanelDidDisappear()));
        QTest::newRow("copy") << NotificationName::searchBarCopyWhenTextNotSelected
                              << QByteArray(SIGNAL(searchBarCopyWhenTextNotSelected()));
        QTest::newRow("refresh") << NotificationName::searchBarRefresh
                                 << QByteArray(SIGNAL(searchBarRefresh()));
        QTest::newRow("pin") << NotificationName::searchBarPin
                             << QByteArray(SIGNAL(searchBarPin()));
    }

    void postsBecomeSignals() {
        QFETCH(QString, name);
        QFETCH(QByteArray, signal);
        const auto center = std::make_shared<NotificationCenter>();
        NotificationBridge bridge(center);
        QSignalSpy spy(&bridge, signal.constData());
        center->post(name);
        QCOMPARE(spy.count(), 1);
    }

    // Only an object of the exact type reaches QML; an int or a text does not.
    void typedObjectsPassAndOthersAreIgnored() {
        const auto center = std::make_shared<NotificationCenter>();
        NotificationBridge bridge(center);
        QSignalSpy commands(&bridge, &NotificationBridge::searchBarPerformCommand);
        QSignalSpy tabs(&bridge, &NotificationBridge::settingsSwitchTab);

        center->post(NotificationName::searchBarPerformCommand, SearchBarCommand::moveDown);
        center->post(NotificationName::searchBarPerformCommand, int(SearchBarCommand::moveDown));
        center->post(NotificationName::searchBarPerformCommand, QStringLiteral("moveDown:"));
        center->post(NotificationName::settingsSwitchTab, SettingsView::Tab::accounts);
        center->post(NotificationName::settingsSwitchTab, int(SettingsView::Tab::accounts));
        center->post(NotificationName::settingsSwitchTab);

        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().first().value<SearchBarCommand>(), SearchBarCommand::moveDown);
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.first().first().value<SettingsView::Tab>(), SettingsView::Tab::accounts);
    }

    // What QML posts reaches C++ receivers with the same types they expect.
    void postsFromTheBridgeReachTypedReceivers() {
        const auto center = std::make_shared<NotificationCenter>();
        NotificationBridge bridge(center);
        QStringList seen;
        const auto escape = onSearchBarCommand(*center, SearchBarCommand::cancelOperation,
                                               [&] { seen.append("escape"); });
        const auto tab = onSettingsSwitchTab(*center, [&](SettingsView::Tab posted) {
            seen.append(posted == SettingsView::Tab::accounts ? "accounts" : "general");
        });
        const auto pin = onSearchBarPin(*center, [&] { seen.append("pin"); });

        QVERIFY(QMetaObject::invokeMethod(
            &bridge, "postSearchBarCommand",
            Q_ARG(mirevale::searchbar::Command, SearchBarCommand::cancelOperation)));
        bridge.postSettingsSwitchTab(SettingsView::Tab::accounts);
        bridge.postSearchBarPin();
        QCOMPARE(seen, (QStringList{"escape", "accounts", "pin"}));
    }

    void aDestroyedBridgeIsNoLongerCalled() {
        const auto center = std::make_shared<NotificationCenter>();
        auto bridge = std::make_unique<NotificationBridge>(center);
        bridge.reset();
        center->post(NotificationName::searchBarPin);
    }
};

QTEST_GUILESS_MAIN(NotificationBridgeTest)
#include "NotificationBridgeTest.moc"
