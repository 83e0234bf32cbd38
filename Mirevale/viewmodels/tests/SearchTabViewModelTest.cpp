#include "viewmodels/panel/SearchTabViewModel.hpp"

#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;

class SearchTabViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void startsOnRepositories() {
        SearchTabViewModel model(Log::search(std::make_shared<testing::CapturingLogSink>()));
        QCOMPARE(model.selectedTab(), SearchTab::repositories);
        QCOMPARE(model.selectedTabIndex(), 0);
        QCOMPARE(rawValue(SearchTab::repositories), QStringLiteral("Repositories"));
        QCOMPARE(rawValue(SearchTab::mergeRequests), QStringLiteral("Merge requests"));
    }

    void nextAndPreviousWrap_data() {
        QTest::addColumn<SearchTab>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<SearchTab>("to");
        QTest::newRow("next from the first")
            << SearchTab::repositories << true << SearchTab::mergeRequests;
        QTest::newRow("next from the last wraps to the first")
            << SearchTab::mergeRequests << true << SearchTab::repositories;
        QTest::newRow("previous from the first wraps to the last")
            << SearchTab::repositories << false << SearchTab::mergeRequests;
        QTest::newRow("previous from the last")
            << SearchTab::mergeRequests << false << SearchTab::repositories;
    }

    void nextAndPreviousWrap() {
        QFETCH(SearchTab, from);
        QFETCH(bool, forward);
        QFETCH(SearchTab, to);
        const auto logs = std::make_shared<testing::CapturingLogSink>();
        SearchTabViewModel model(Log::search(logs));
        model.switchTo(from);
        logs->clear();
        QSignalSpy changed(&model, &SearchTabViewModel::selectedTabChanged);

        forward ? model.selectNextTab() : model.selectPreviousTab();

        QCOMPARE(model.selectedTab(), to);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(logs->messages(), QStringList{"switch to tab: " + rawValue(to)});
        QCOMPARE(logs->entries().first().category, QStringLiteral("search"));
        QCOMPARE(logs->entries().first().level, LogLevel::debug);
    }

    void switchingToTheSelectedTabDoesNothing() {
        const auto logs = std::make_shared<testing::CapturingLogSink>();
        SearchTabViewModel model(Log::search(logs));
        QSignalSpy changed(&model, &SearchTabViewModel::selectedTabChanged);

        model.switchTo(SearchTab::repositories);

        QCOMPARE(changed.count(), 0);
        QVERIFY(logs->entries().isEmpty());
    }

    void tabsAreListedInTheBarsOrder() {
        SearchTabViewModel model(Log::search(std::make_shared<testing::CapturingLogSink>()));
        const QVariantList tabs = model.tabs();
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs[0].value<SearchTab>(), SearchTab::repositories);
        QCOMPARE(tabs[1].value<SearchTab>(), SearchTab::mergeRequests);
    }
};

QTEST_GUILESS_MAIN(SearchTabViewModelTest)
#include "SearchTabViewModelTest.moc"
