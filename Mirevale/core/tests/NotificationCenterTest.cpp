#include "core/events/NotificationCenter.hpp"

#include "core/events/NotificationName.hpp"
#include "core/events/NotificationReceivers.hpp"

#include <QThread>
#include <QtTest>
#include <thread>

using namespace mirevale;

class NotificationCenterTest : public QObject {
    Q_OBJECT

private slots:
    // Each of the seven names reaches its own observers and no other's, at once.
    void deliversSynchronouslyByName() {
        NotificationCenter center;
        QStringList seen;
        auto refresh = onSearchBarRefresh(center, [&] { seen.append("refresh"); });
        auto pin = onSearchBarPin(center, [&] { seen.append("pin"); });
        auto copy = onCopyWhenTextNotSelected(center, [&] { seen.append("copy"); });
        auto appear = onSearchPanelDidAppear(center, [&] { seen.append("appear"); });
        auto disappear = onSearchPanelDidDisappear(center, [&] { seen.append("disappear"); });
        auto command = center.addObserver(NotificationName::searchBarPerformCommand,
                                          [&](const Notification&) { seen.append("command"); });
        auto tab = center.addObserver(NotificationName::settingsSwitchTab,
                                      [&](const Notification&) { seen.append("tab"); });
        center.post(NotificationName::searchBarPin);
        QCOMPARE(seen, QStringList{"pin"});
        center.post(NotificationName::searchBarRefresh);
        center.post(NotificationName::searchBarCopyWhenTextNotSelected);
        center.post(NotificationName::searchPanelDidAppear);
        center.post(NotificationName::searchPanelDidDisappear);
        center.post(NotificationName::searchBarPerformCommand);
        center.post(NotificationName::settingsSwitchTab);
        center.post("SearchBar.other");
        QCOMPARE(seen,
                 (QStringList{"pin", "refresh", "copy", "appear", "disappear", "command", "tab"}));
    }

    void observationEndsWithItsOwner() {
        NotificationCenter center;
        int count = 0;
        {
            auto observation = onSearchBarRefresh(center, [&] { ++count; });
            QVERIFY(observation.isActive());
            center.post(NotificationName::searchBarRefresh);
        }
        center.post(NotificationName::searchBarRefresh);
        QCOMPARE(count, 1);

        auto moved = onSearchBarRefresh(center, [&] { ++count; });
        Observation kept = std::move(moved);
        QVERIFY(!moved.isActive());
        center.post(NotificationName::searchBarRefresh);
        kept.cancel();
        center.post(NotificationName::searchBarRefresh);
        QCOMPARE(count, 2);
    }

    void observationMayOutliveTheCenter() {
        Observation observation;
        {
            NotificationCenter center;
            observation = onSearchBarRefresh(center, [] {});
        }
        QVERIFY(!observation.isActive());
    }

    void observerRemovedDuringDeliveryIsSkipped() {
        NotificationCenter center;
        QStringList seen;
        Observation second;
        auto first = center.addObserver("N", [&](const Notification&) {
            seen.append("first");
            second.cancel();
        });
        second = center.addObserver("N", [&](const Notification&) { seen.append("second"); });
        center.post("N");
        QCOMPARE(seen, QStringList{"first"});
    }

    void commandsReachOnlyTheirReceivers_data() {
        QTest::addColumn<int>("posted"); // -1: no object; -2: an int; -3: a text
        QTest::addColumn<QStringList>("reached");
        QTest::newRow("insertTab") << int(SearchBarCommand::insertTab) << QStringList{"tab"};
        QTest::newRow("moveDown") << int(SearchBarCommand::moveDown) << QStringList{"down"};
        QTest::newRow("insertNewline") << int(SearchBarCommand::insertNewline) << QStringList{};
        QTest::newRow("no object") << -1 << QStringList{};
        QTest::newRow("an int with the tab's value") << -2 << QStringList{};
        QTest::newRow("the selector as text") << -3 << QStringList{};
    }
    void commandsReachOnlyTheirReceivers() {
        QFETCH(int, posted);
        QFETCH(QStringList, reached);
        NotificationCenter center;
        QStringList seen;
        auto tab =
            onSearchBarCommand(center, SearchBarCommand::insertTab, [&] { seen.append("tab"); });
        auto down =
            onSearchBarCommand(center, SearchBarCommand::moveDown, [&] { seen.append("down"); });
        std::any object;
        if (posted >= 0)
            object = SearchBarCommand(posted);
        else if (posted == -2)
            object = int(SearchBarCommand::insertTab);
        else if (posted == -3)
            object = QString("insertTab:");
        center.post(NotificationName::searchBarPerformCommand, object);
        QCOMPARE(seen, reached);
    }

    void switchTabTakesOnlyATab() {
        NotificationCenter center;
        QList<SettingsView::Tab> tabs;
        auto observation =
            onSettingsSwitchTab(center, [&](SettingsView::Tab tab) { tabs.append(tab); });
        center.post(NotificationName::settingsSwitchTab, SettingsView::Tab::accounts);
        center.post(NotificationName::settingsSwitchTab, int(SettingsView::Tab::general));
        center.post(NotificationName::settingsSwitchTab, QString("general"));
        center.post(NotificationName::settingsSwitchTab);
        center.post(NotificationName::settingsSwitchTab, SettingsView::Tab::general);
        QCOMPARE(tabs, (QList<SettingsView::Tab>{SettingsView::Tab::accounts,
                                                 SettingsView::Tab::general}));
    }

    void postFromAnotherThreadIsDeliveredOnTheMainThread() {
        NotificationCenter center;
        QThread* deliveredOn = nullptr;
        auto observation =
            onSearchBarRefresh(center, [&] { deliveredOn = QThread::currentThread(); });
        std::thread poster([&] { center.post(NotificationName::searchBarRefresh); });
        poster.join();
        QVERIFY(!deliveredOn); // not inside the other thread's post
        QTRY_VERIFY(deliveredOn != nullptr);
        QCOMPARE(deliveredOn, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(NotificationCenterTest)
#include "NotificationCenterTest.moc"
