// The rules of a result tab's view that live in its model and in small
// pieces beside it: what the content area and the bar show for a load state,
// which of the search field's keys act on what is shown, where the list
// scrolls, hover by id, the pin control's order, the opening of the
// preferences window, and the model a tab's view gets.
#include "core/events/NotificationName.hpp"
#include "core/events/SettingsView.hpp"
#include "core/provider/MirevaleAPIError.hpp"
#include "core/results/DataLoaderError.hpp"
#include "core/services/ServiceContainer.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryClipboard.hpp"
#include "testing/RecordingUrlOpener.hpp"
#include "testing/ScriptedLoader.hpp"
#include "viewmodels/search/OpenPreferencesAction.hpp"
#include "viewmodels/search/SearchViewModel.hpp"
#include "viewmodels/search/SearchViewModelFactory.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;
using testing::FakeServices;
using testing::LoadScript;
using testing::ScriptedLoader;

using Content = SearchViewModelBase::Content;
using State = SearchViewModelBase::State;
using Failure = SearchViewModelBase::FailureKind;
using Move = SearchViewModelBase::ScrollMove;

Q_DECLARE_METATYPE(SearchViewModelBase::FailureKind)

namespace {

Repository repo(const QString& id, bool pinned = false) {
    return {id, QStringLiteral("team/") + id, QStringLiteral("https://example.com/") + id, pinned};
}

QList<Repository> repos(const QStringList& ids) {
    QList<Repository> result;
    for (const QString& id : ids)
        result.append(repo(id));
    return result;
}

QStringList ids(const QList<Repository>& items) {
    QStringList result;
    for (const Repository& item : items)
        result.append(item.id);
    return result;
}

AnyError providerFailure() {
    return MirevaleAPIError::libEmptyResponse();
}

// A pin store that records each write and what the model's copy of the
// result said at that moment.
struct PinRecord {
    QStringList events;
    std::function<bool(const QString& id)> modelSaysPinned;
};

class RecordingPinner {
public:
    using Item = Repository;
    explicit RecordingPinner(std::shared_ptr<PinRecord> record)
        : record_(std::move(record)) {}

    QList<Repository> synchronize(const QList<Repository>& items, ResultListCompleteness) {
        return items;
    }
    void addPin(const Repository& item) { note(QStringLiteral("add "), item); }
    void removePin(const Repository& item) { note(QStringLiteral("remove "), item); }

private:
    void note(const QString& what, const Repository& item) {
        const bool pinned = record_->modelSaysPinned && record_->modelSaysPinned(item.id);
        record_->events.append(
            what + item.id +
            (pinned ? QStringLiteral(" (model: pinned)") : QStringLiteral(" (model: not pinned)")));
    }
    std::shared_ptr<PinRecord> record_;
};

struct Harness {
    FakeServices s;
    ServiceContainer container{s.facilities()};
    std::shared_ptr<ScriptedLoader<Repository>> loader =
        std::make_shared<ScriptedLoader<Repository>>();
    std::shared_ptr<PinRecord> pins = std::make_shared<PinRecord>();
    int hides = 0;
    std::unique_ptr<RepositorySearchViewModel> model = std::make_unique<RepositorySearchViewModel>(
        container.accountStore.resolve(), AnyDataLoader<Repository>(loader),
        AnyResultItemPinner<Repository>(RecordingPinner(pins)), [this] { ++hides; },
        SearchViewModelBase::Services{s.mainQueue, s.backgroundQueue, s.urlOpener, s.clipboard,
                                      container.searchLogger()});

    Harness() {
        pins->modelSaysPinned = [model = model.get()](const QString& id) {
            for (const Repository& item : model->items())
                if (item.id == id)
                    return item.pinned;
            return false;
        };
    }

    // Runs a started load to its end, the deferred failure included.
    void deliver() {
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();
    }

    // Loads the results and waits for the end.
    void loadShowing(const QStringList& shown) {
        loader->scripts.push_back({{repos(shown)}, {}});
        model->load(false);
        deliver();
        model->applyQuery();
    }
};

} // namespace

class SearchViewRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The content area and the bar by load state.
    void presentation_data() {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("hasFilteredItems");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<Content>("content");
        QTest::addColumn<bool>("barProgress");
        QTest::addColumn<bool>("barErrorIcon");
        const auto row = [](const char* name, State state, bool items, Failure failure,
                            Content content, bool progress, bool icon) {
            QTest::newRow(name) << state << items << failure << content << progress << icon;
        };
        row("initial", State::Initial, false, Failure::none, Content::ClearContent, false, false);
        row("initial, results kept", State::Initial, true, Failure::none, Content::ClearContent,
            false, false);
        row("loading with nothing on screen", State::Loading, false, Failure::none,
            Content::ProgressContent, false, false);
        row("loading with results on screen", State::Loading, true, Failure::none,
            Content::ListContent, true, false);
        row("success", State::Success, true, Failure::none, Content::ListContent, false, false);
        row("success, nothing matches", State::Success, false, Failure::none, Content::ListContent,
            false, false);
        row("no accounts", State::Failed, false, Failure::noAccounts, Content::NoAccountsContent,
            false, false);
        row("no accounts, old results kept", State::Failed, true, Failure::noAccounts,
            Content::NoAccountsContent, false, false);
        row("provider failure", State::Failed, true, Failure::other, Content::ListContent, false,
            true);
        row("provider failure, nothing arrived", State::Failed, false, Failure::other,
            Content::ListContent, false, true);
    }
    void presentation() {
        QFETCH(State, state);
        QFETCH(bool, hasFilteredItems);
        QFETCH(Failure, failure);
        QFETCH(Content, content);
        QFETCH(bool, barProgress);
        QFETCH(bool, barErrorIcon);
        const auto shown = SearchViewModelBase::presentationFor(state, hasFilteredItems, failure);
        QCOMPARE(shown.content, content);
        QCOMPARE(shown.barShowsProgress, barProgress);
        QCOMPARE(shown.barShowsErrorIcon, barErrorIcon);
    }

    // A model walks the table through its loads, and says so when it changes.
    void presentationFollowsTheLoads() {
        Harness h;
        QSignalSpy changes(h.model.get(), &SearchViewModelBase::presentationChanged);
        QCOMPARE(h.model->content(), Content::ClearContent);

        h.loader->scripts.push_back({{repos({"a", "b"})}, {}});
        h.model->load(false);
        QCOMPARE(h.model->content(), Content::ProgressContent);
        QVERIFY(!h.model->showsProgressInBar());
        h.deliver();
        QCOMPARE(h.model->content(), Content::ListContent);

        // A reload with results on screen keeps the list; the bar shows progress.
        h.loader->scripts.push_back({{}, providerFailure()});
        h.model->load(true);
        QCOMPARE(h.model->content(), Content::ListContent);
        QVERIFY(h.model->showsProgressInBar());
        h.deliver();
        QCOMPARE(h.model->content(), Content::ListContent);
        QVERIFY(!h.model->showsProgressInBar());
        QVERIFY(!h.model->errorMessages().isEmpty());

        // A query that matches nothing, then a reload: the large progress indicator.
        h.model->setQuery(QStringLiteral("zzz"));
        h.loader->scripts.push_back({{}, AnyError(DataLoaderError(DataLoaderError::noAccounts))});
        h.model->load(true);
        QCOMPARE(h.model->content(), Content::ProgressContent);
        h.s.backgroundQueue->runAll();
        QVERIFY(h.s.mainQueue->runNext()); // the failure arrives...
        QCOMPARE(h.model->content(), Content::ProgressContent);
        h.s.mainQueue->runAll(); // ...and counts one turn later
        QCOMPARE(h.model->content(), Content::NoAccountsContent);
        QVERIFY(h.model->errorMessages().isEmpty());
        QCOMPARE(changes.count(), 7);
    }

    // The search field's keys by what is on display: Up, Down, Return, copy,
    // pin and refresh act only on the list; Escape hides the window always.
    void fieldKeysActOnlyOnTheList_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("acts");
        QTest::newRow("the clear area") << "clear" << false;
        QTest::newRow("the large progress indicator") << "progress" << false;
        QTest::newRow("the list") << "list" << true;
        QTest::newRow("the list during a reload") << "reload" << true;
        QTest::newRow("the list after a failure") << "failure" << true;
        QTest::newRow("the no-accounts message") << "no accounts" << false;
    }
    void fieldKeysActOnlyOnTheList() {
        QFETCH(QString, shown);
        QFETCH(bool, acts);
        Harness h;
        if (shown != "clear") {
            if (shown == "no accounts")
                h.loader->scripts.push_back(
                    {{repos({"a", "b"})}, AnyError(DataLoaderError(DataLoaderError::noAccounts))});
            else
                h.loader->scripts.push_back({{repos({"a", "b"})}, {}});
            h.model->load(false);
        }
        if (shown != "clear" && shown != "progress")
            h.deliver();
        if (shown == "reload" || shown == "failure") {
            h.loader->scripts.push_back({{}, providerFailure()});
            h.model->load(true);
        }
        if (shown == "failure")
            h.deliver();
        h.model->applyQuery();
        h.loader->reloads.clear();

        h.model->perform(SearchBarCommand::moveDown);
        h.model->perform(SearchBarCommand::moveUp);
        h.model->perform(SearchBarCommand::moveDown);
        h.model->copyShortcut();
        h.model->pinShortcut();
        h.model->perform(SearchBarCommand::insertNewline);
        h.model->refresh();
        // The tab switches are the panel's.
        h.model->perform(SearchBarCommand::insertTab);
        h.model->perform(SearchBarCommand::insertBacktab);

        QCOMPARE(h.hides, acts ? 1 : 0);
        QCOMPARE(h.s.clipboard->text(), acts ? QStringLiteral("https://example.com/b") : QString());
        QCOMPARE(h.pins->events, acts ? QStringList{"add b (model: not pinned)"} : QStringList{});
        QCOMPARE(h.s.urlOpener->opened.size(), acts ? 1 : 0);
        QCOMPARE(h.loader->reloads, acts ? QList<bool>{true} : QList<bool>{});

        h.model->perform(SearchBarCommand::cancelOperation);
        QCOMPARE(h.hides, acts ? 2 : 1);
    }

    // Where the list scrolls when the selection changes.
    void scrollRule_data() {
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<int>("selectedIndex");
        QTest::addColumn<Move>("move");
        QTest::newRow("nothing selected") << false << -1 << Move::ScrollToTop;
        QTest::newRow("the first result") << true << 0 << Move::ScrollToTop;
        QTest::newRow("a later result") << true << 7 << Move::ScrollToSelectedRow;
        // Nothing to scroll to: the list stays where it is.
        QTest::newRow("an id that names no row") << true << -1 << Move::KeepScrollPosition;
    }
    void scrollRule() {
        QFETCH(bool, hasSelection);
        QFETCH(int, selectedIndex);
        QFETCH(Move, move);
        QCOMPARE(SearchViewModelBase::scrollMoveFor(hasSelection, selectedIndex), move);
    }

    void scrollRuleOfAModel() {
        Harness h;
        h.loadShowing({"a", "b", "c"});
        QCOMPARE(h.model->scrollMove(), Move::ScrollToTop);
        h.model->navigate(1);
        QCOMPARE(h.model->scrollMove(), Move::ScrollToSelectedRow);
        h.model->setSelectedItemIDText(QStringLiteral("gone"));
        QCOMPARE(h.model->scrollMove(), Move::KeepScrollPosition);
        h.model->setSelectedItemIDText(QString());
        QCOMPARE(h.model->scrollMove(), Move::ScrollToTop);
    }

    // A leave that arrives after the next row's enter leaves the new hover alone.
    void hoverLeaveClearsOnlyItsOwnRow() {
        Harness h;
        h.loadShowing({"a", "b"});
        h.model->hoverItemAt(0);
        h.model->hoverItemAt(1);                   // b's enter first...
        h.model->unhoverItem(QStringLiteral("a")); // ...then a's leave
        QCOMPARE(h.model->hoveredItemID(), QStringLiteral("b"));
        h.model->unhoverItem(QStringLiteral("b"));
        QVERIFY(!h.model->hoveredItemID());
    }

    // The pin control writes the pin store first, then the model.
    void pinToggleWritesTheStoreFirst() {
        Harness h;
        h.loadShowing({"a", "b", "c"});
        h.model->togglePinAt(2);
        QCOMPARE(h.pins->events, QStringList{"add c (model: not pinned)"});
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"c", "a", "b"}));
        h.model->togglePinAt(0);
        QCOMPARE(h.pins->events,
                 QStringList({"add c (model: not pinned)", "remove c (model: pinned)"}));
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"a", "b", "c"}));
    }

    // Ctrl+P acts on the selected result; twice restores what was.
    void pinTheSelection_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing selected") << ""
                                          << "" << QStringList{} << QStringList{"a", "b", "c"};
        QTest::newRow("the selected id is filtered out")
            << "c"
            << "team a" << QStringList{} << QStringList{"a"};
        QTest::newRow("a selected result")
            << "b"
            << "" << QStringList{"add b (model: not pinned)"} << QStringList{"b", "a", "c"};
    }
    void pinTheSelection() {
        QFETCH(QString, selected);
        QFETCH(QString, query);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, shown);
        Harness h;
        h.loadShowing({"a", "b", "c"});
        h.model->filter(query);
        h.model->setSelectedItemIDText(selected);
        h.model->togglePinOfSelectedItem();
        QCOMPARE(h.pins->events, writes);
        QCOMPARE(ids(h.model->filteredItems()), shown);
        QCOMPARE(h.model->selectedItemIDText(), selected); // the selection follows the result
    }

    void pinTheSelectionTwiceRestores() {
        Harness h;
        h.loadShowing({"a", "b", "c"});
        h.model->navigate(1);
        h.model->togglePinOfSelectedItem();
        h.model->togglePinOfSelectedItem();
        QCOMPARE(h.pins->events,
                 QStringList({"add b (model: not pinned)", "remove b (model: pinned)"}));
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"a", "b", "c"}));
        QCOMPARE(h.model->selectedItemIDText(), QStringLiteral("b"));
    }

    // New results keep the selection while its id survives, else the first is selected.
    void itemsReaction_data() {
        QTest::addColumn<QStringList>("reloaded");
        QTest::addColumn<QString>("selected");
        QTest::newRow("the same results") << QStringList{"a", "b", "c"} << "b";
        QTest::newRow("the selected one moved") << QStringList{"c", "b", "a"} << "b";
        QTest::newRow("the selected one is gone") << QStringList{"c", "a"} << "c";
        QTest::newRow("nothing left") << QStringList{} << "";
    }
    void itemsReaction() {
        QFETCH(QStringList, reloaded);
        QFETCH(QString, selected);
        Harness h;
        h.loadShowing({"a", "b", "c"});
        h.model->navigate(1);
        h.loader->scripts.push_back({{repos(reloaded)}, {}});
        h.model->load(true);
        h.deliver();
        QCOMPARE(h.model->selectedItemIDText(), selected);
    }

    // One main-queue turn later: open the preferences window on its Accounts
    // tab, then post the switch to that tab for whoever else listens.
    void openPreferencesOrder() {
        const auto queue = std::make_shared<testing::ManualQueue>();
        const auto center = std::make_shared<NotificationCenter>();
        QStringList events;
        NotificationCenter::Observation window;
        const OpenPreferencesAction open(queue, center, [&](SettingsView::Tab tab) {
            events.append(tab == SettingsView::Tab::accounts ? QStringLiteral("open on accounts")
                                                             : QStringLiteral("open elsewhere"));
            // The window is made now, with its listener.
            window = center->addObserver(
                NotificationName::settingsSwitchTab, [&](const Notification& notification) {
                    const auto* tab = notification.objectAs<SettingsView::Tab>();
                    events.append(tab && *tab == SettingsView::Tab::accounts
                                      ? QStringLiteral("window shows accounts")
                                      : QStringLiteral("window got something else"));
                });
        });

        open();
        QVERIFY(events.isEmpty()); // the button only schedules
        QVERIFY(queue->runNext());
        QCOMPARE(events, QStringList({"open on accounts", "window shows accounts"}));
        QCOMPARE(queue->pendingCount(), std::size_t(0));
    }

    // Each view gets a model of its own over a new loader; its owner ends it.
    void factoryMakesOneModelPerView() {
        FakeServices s;
        ServiceContainer container(s.facilities());
        int repositoryLoaders = 0;
        auto sources = SearchViewModelFactory::sourcesOf(container);
        sources.repositoryDataLoader = [&] {
            ++repositoryLoaders;
            return container.repositoryDataLoader.resolve();
        };
        const SearchViewModelFactory factory(
            sources,
            {s.mainQueue, s.backgroundQueue, std::make_shared<testing::RecordingUrlOpener>(),
             std::make_shared<testing::InMemoryClipboard>(), container.searchLogger()});

        QObject view;
        QPointer<SearchViewModelBase> first = factory.make(SearchTab::repositories, {}, &view);
        QPointer<SearchViewModelBase> second = factory.make(SearchTab::repositories, {}, &view);
        QPointer<SearchViewModelBase> mergeRequests =
            factory.make(SearchTab::mergeRequests, {}, &view);
        QVERIFY(dynamic_cast<RepositorySearchViewModel*>(first.data()));
        QVERIFY(dynamic_cast<MergeRequestSearchViewModel*>(mergeRequests.data()));
        QVERIFY(first != second);
        QCOMPARE(repositoryLoaders, 2);
        QCOMPARE(first->state(), State::Initial);
        QCOMPARE(first->parent(), &view);

        // Ended with its view, it no longer reloads when the accounts change.
        delete second.data();
        QVERIFY(!container.accountStore.resolve()->add(
            Account(QUuid::createUuid(), Account::Provider::github,
                    QUrl(QStringLiteral("https://api.github.com")), QStringLiteral("octo"),
                    QStringLiteral("secret"))));
        QCOMPARE(first->state(), State::Loading);
        QVERIFY(!second);
        // A load left waiting holds its queue.
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();
    }
};

QTEST_GUILESS_MAIN(SearchViewRulesTest)
#include "SearchViewRulesTest.moc"
