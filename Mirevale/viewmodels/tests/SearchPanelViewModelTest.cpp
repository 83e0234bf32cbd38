#include "viewmodels/panel/SearchPanelViewModel.hpp"

#include "core/events/NotificationName.hpp"
#include "core/logging/Log.hpp"
#include "core/services/ServiceContainer.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeClock.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/ManualQueue.hpp"
#include "testing/ScriptedLoader.hpp"
#include "viewmodels/search/SearchViewModel.hpp"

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

    // A key pressed in the search field, as the field reports it.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return model->field()->keyPressed(key, int(modifiers), 0, false);
    }
};

// A tab's search over fakes, showing the results a, b and c, with a record of
// what it did outside itself: the window hidden, addresses opened and copied,
// pins written, loads started.
struct ShownSearch {
    testing::FakeServices s;
    ServiceContainer container{s.facilities()};
    std::shared_ptr<testing::ScriptedLoader<Repository>> loader =
        std::make_shared<testing::ScriptedLoader<Repository>>();
    int hides = 0;
    std::unique_ptr<RepositorySearchViewModel> model = std::make_unique<RepositorySearchViewModel>(
        container.accountStore.resolve(), AnyDataLoader<Repository>(loader),
        container.repositoryPinner.resolve(), [this] { ++hides; },
        SearchViewModelBase::Services{s.mainQueue, s.backgroundQueue, s.urlOpener, s.clipboard,
                                      container.searchLogger()});

    ShownSearch() {
        QList<Repository> results;
        for (const QString id : {"a", "b", "c"})
            results.append({id, "team/" + id, "https://example.com/" + id, false});
        loader->scripts.push_back({{results}, {}});
        model->load(false);
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();
        model->applyQuery();
    }

    // What the search shows and did so far.
    QStringList record() const {
        QStringList pins;
        for (const Repository& item : model->items())
            if (item.pinned)
                pins.append(item.id);
        QStringList opened;
        for (const QUrl& url : s.urlOpener->opened)
            opened.append(url.toString());
        return {"selected " + model->selectedItemIDText(),
                "hidden " + QString::number(hides),
                "opened " + opened.join(','),
                "copied " + s.clipboard->text(),
                "pinned " + pins.join(','),
                "loads " + QString::number(loader->reloads.size())};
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

    // A key in the search field reaches the search on display in C++, after
    // its notification; Tab and Shift+Tab switch the tabs instead. Each row
    // presses the keys and names what changed.
    void keysReachTheSearchOnDisplay_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<SearchTab>("tab");
        const int ctrl = Qt::ControlModifier;
        using Keys = QList<int>;
        QTest::newRow("Down") << Keys{Qt::Key_Down} << QStringList{"selected b"}
                              << SearchTab::repositories;
        QTest::newRow("Down, Down, Up") << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                        << QStringList{"selected b"} << SearchTab::repositories;
        QTest::newRow("Return") << Keys{Qt::Key_Return}
                                << QStringList{"hidden 1", "opened https://example.com/a"}
                                << SearchTab::repositories;
        QTest::newRow("Ctrl+C") << Keys{Qt::Key_C | ctrl}
                                << QStringList{"copied https://example.com/a"}
                                << SearchTab::repositories;
        QTest::newRow("Ctrl+P") << Keys{Qt::Key_P | ctrl} << QStringList{"pinned a"}
                                << SearchTab::repositories;
        QTest::newRow("Ctrl+R") << Keys{Qt::Key_R | ctrl} << QStringList{"loads 2"}
                                << SearchTab::repositories;
        QTest::newRow("Escape") << Keys{Qt::Key_Escape} << QStringList{"hidden 1"}
                                << SearchTab::repositories;
        QTest::newRow("Tab") << Keys{Qt::Key_Tab} << QStringList{} << SearchTab::mergeRequests;
        QTest::newRow("Tab, Shift+Tab")
            << Keys{Qt::Key_Tab, Qt::Key_Backtab | int(Qt::ShiftModifier)} << QStringList{}
            << SearchTab::repositories;
    }

    void keysReachTheSearchOnDisplay() {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, changed);
        QFETCH(SearchTab, tab);
        Fixture f;
        ShownSearch search;
        f.model->showSearch(search.model.get());
        const QStringList before = search.record();
        int posted = 0;
        std::vector<NotificationCenter::Observation> observations;
        for (const QString& name :
             {NotificationName::searchBarPerformCommand, NotificationName::searchBarPin,
              NotificationName::searchBarRefresh,
              NotificationName::searchBarCopyWhenTextNotSelected})
            observations.push_back(
                f.center->addObserver(name, [&](const Notification&) { ++posted; }));

        for (const int key : keys) {
            const auto modifiers = Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask);
            QVERIFY(f.press(Qt::Key(key & ~Qt::KeyboardModifierMask), modifiers));
        }

        QStringList now;
        for (const QString& line : search.record())
            if (!before.contains(line))
                now.append(line);
        QCOMPARE(now, changed);
        QCOMPARE(f.model->tabModel()->selectedTab(), tab);
        QCOMPARE(posted, keys.size());
    }

    // The search on display filters by the query: the one it finds when it
    // is shown, and each new one, typed or reset.
    void theQueryReachesTheSearchOnDisplay() {
        Fixture f;
        ShownSearch search;
        f.model->setQuery(QStringLiteral("b"));
        f.model->showSearch(search.model.get());
        QCOMPARE(search.model->query(), QStringLiteral("b"));
        QCOMPARE(search.model->filteredCount(), 1);
        QCOMPARE(search.model->selectedItemIDText(), QStringLiteral("b"));

        f.model->field()->edit(QStringLiteral("c"));
        f.mainQueue->advance(SearchFieldModel::queryDelay);
        QCOMPARE(search.model->query(), QStringLiteral("c"));
        QCOMPARE(search.model->selectedItemIDText(), QStringLiteral("c"));

        f.center->post(NotificationName::searchPanelDidDisappear);
        f.clock->advance(300s);
        f.center->post(NotificationName::searchPanelDidAppear);
        QCOMPARE(search.model->query(), QString());
        QCOMPARE(search.model->filteredCount(), 3);
    }

    // Only the search shown last gets the query and the keys; one that has
    // ended gets nothing, while the keys are still posted for other listeners.
    void aReplacedOrEndedSearchReceivesNothing() {
        Fixture f;
        ShownSearch first;
        ShownSearch second;
        f.model->showSearch(first.model.get());
        f.model->showSearch(second.model.get());
        QVERIFY(f.press(Qt::Key_Down));
        f.model->setQuery(QStringLiteral("team"));
        QCOMPARE(first.model->selectedItemIDText(), QStringLiteral("a"));
        QCOMPARE(first.model->query(), QString());
        QCOMPARE(second.model->query(), QStringLiteral("team"));

        QVERIFY(f.press(Qt::Key_Down));
        QCOMPARE(second.model->selectedItemIDText(), QStringLiteral("b"));

        second.model.reset();
        QCOMPARE(f.model->search(), nullptr);
        QStringList posted;
        const auto commands =
            f.center->addObserver(NotificationName::searchBarPerformCommand,
                                  [&](const Notification& n) { posted.append(n.name); });
        QVERIFY(f.press(Qt::Key_Down));
        QVERIFY(f.press(Qt::Key_Escape));
        f.model->setQuery(QStringLiteral("te"));
        QCOMPARE(posted.size(), 2);
        QCOMPARE(first.model->selectedItemIDText(), QStringLiteral("a"));
        QCOMPARE(first.hides, 0);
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
