#include "viewmodels/panel/SearchPanelViewModel.hpp"

#include "core/events/NotificationName.hpp"
#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeClock.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/ManualQueue.hpp"

#include <QtTest>
#include <limits>

using namespace mirevale;
using namespace std::chrono_literals;

namespace {

// A panel view model over fakes; the test drives the clock and the notifications.
struct Fixture {
    std::shared_ptr<testing::InMemoryUserDefaults> defaults =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<testing::ManualQueue> mainQueue = std::make_shared<testing::ManualQueue>();
    std::unique_ptr<SearchPanelViewModel> model;

    explicit Fixture(std::optional<QVariant> expiration = std::nullopt) {
        if (expiration)
            defaults->set(UserSettings::searchPanelStateExpirationInSecondsKey, *expiration);
        model = std::make_unique<SearchPanelViewModel>(
            std::make_shared<UserSettings>(defaults), center, mainQueue,
            [clock = clock] { return clock->now(); }, Log::search(logs));
    }

    // The user typed and moved to the other tab; then the panel was hidden.
    void leaveStateAndHide() {
        model->setQuery(QStringLiteral("mire"));
        model->tabModel()->switchTo(SearchTab::mergeRequests);
        center->post(NotificationName::searchPanelDidDisappear);
        logs->clear();
    }

    // What the panel's state logged; the search field's own lines left out.
    QStringList panelMessages() const {
        QStringList messages = logs->messages();
        messages.removeAll(QStringLiteral("search panel did appear, reset focus on field"));
        messages.removeAll(QStringLiteral("update search field view"));
        return messages;
    }

    bool wasReset() const {
        return model->query().isEmpty() &&
               model->tabModel()->selectedTab() == SearchTab::repositories;
    }
};

} // namespace

class SearchPanelViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Hidden for this long, then shown: is the state reset?
    void resetsOnceTheExpiryHasPassed_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("hiddenSeconds");
        QTest::addColumn<bool>("reset");
        const QVariant missing;
        QTest::newRow("missing, within 300") << missing << 299 << false;
        QTest::newRow("missing, exactly 300") << missing << 300 << true;
        QTest::newRow("missing, after 300") << missing << 301 << true;
        QTest::newRow("5, after 4") << QVariant(5) << 4 << false;
        QTest::newRow("5, after 6") << QVariant(5) << 6 << true;
        QTest::newRow("0 means 300, after 6") << QVariant(0) << 6 << false;
        QTest::newRow("0 means 300, after 299") << QVariant(0) << 299 << false;
        QTest::newRow("0 means 300, at 300") << QVariant(0) << 300 << true;
        QTest::newRow("-1 means 300, after 299") << QVariant(-1) << 299 << false;
        QTest::newRow("-1 means 300, at 300") << QVariant(-1) << 300 << true;
    }

    void resetsOnceTheExpiryHasPassed() {
        QFETCH(QVariant, setting);
        QFETCH(int, hiddenSeconds);
        QFETCH(bool, reset);
        Fixture f(setting.isValid() ? std::optional(setting) : std::nullopt);
        f.leaveStateAndHide();
        f.clock->advance(std::chrono::seconds(hiddenSeconds));

        f.center->post(NotificationName::searchPanelDidAppear);

        QCOMPARE(f.wasReset(), reset);
        if (!reset) {
            QCOMPARE(f.model->query(), QStringLiteral("mire"));
            QCOMPARE(f.model->tabModel()->selectedTab(), SearchTab::mergeRequests);
            QVERIFY(f.panelMessages().isEmpty());
        }
    }

    void theResetIsLoggedWithNowAndTheExpiry() {
        Fixture f;
        f.clock->set(std::chrono::seconds(1'800'000'000)); // 2027-01-15 08:00:00 UTC
        f.leaveStateAndHide();
        f.clock->advance(400s);

        f.center->post(NotificationName::searchPanelDidAppear);

        QCOMPARE(f.panelMessages(),
                 (QStringList{"reset state (now: 2027-01-15 08:06:40 +0000, expired at: "
                              "2027-01-15 08:05:00 +0000)",
                              "switch to tab: Repositories"}));
        for (const LogEntry& entry : f.logs->entries()) {
            QCOMPARE(entry.level, LogLevel::debug);
            QCOMPARE(entry.category, QStringLiteral("search"));
        }
    }

    void hidingSavesTheLastActivity() {
        Fixture f;
        f.clock->set(std::chrono::seconds(1'800'000'000));
        f.center->post(NotificationName::searchPanelDidDisappear);
        QCOMPARE(f.model->lastActivity(), f.clock->now());
        QCOMPARE(f.logs->messages(), QStringList{"save last activity: 2027-01-15 08:00:00 +0000"});
    }

    // Only hiding moves the last activity: showing twice in a row after a long
    // time measures both times from the same hide.
    void theResetLeavesTheLastActivity() {
        Fixture f;
        f.leaveStateAndHide();
        const auto hiddenAt = f.model->lastActivity();
        f.clock->advance(300s);
        f.center->post(NotificationName::searchPanelDidAppear);
        QCOMPARE(f.model->lastActivity(), hiddenAt);
    }

    // Before the first hide the last activity is the moment the content was made.
    void theFirstShowingCountsFromConstruction() {
        Fixture f;
        f.clock->advance(300s);
        f.center->post(NotificationName::searchPanelDidAppear);
        QCOMPARE(f.panelMessages().size(), 1); // logged, though nothing changed
        QVERIFY(f.panelMessages().first().startsWith("reset state"));
    }

    void anExpiryBeyondTheClocksRangeResetsNothing() {
        Fixture f(QVariant(std::numeric_limits<qint64>::max()));
        f.leaveStateAndHide();
        f.clock->advance(std::chrono::hours(24 * 365 * 100));
        f.center->post(NotificationName::searchPanelDidAppear);
        QCOMPARE(f.model->query(), QStringLiteral("mire"));
        QVERIFY(f.panelMessages().isEmpty());
    }

    void theQueryIsOneForBothTabs() {
        Fixture f;
        f.model->setQuery(QStringLiteral("pan"));
        f.model->tabModel()->selectNextTab();
        QCOMPARE(f.model->query(), QStringLiteral("pan"));
    }
};

QTEST_GUILESS_MAIN(SearchPanelViewModelTest)
#include "SearchPanelViewModelTest.moc"
