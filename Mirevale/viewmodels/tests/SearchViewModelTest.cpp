#include "viewmodels/search/SearchViewModel.hpp"

#include "core/json/DecodingError.hpp"
#include "core/provider/MirevaleAPIError.hpp"
#include "core/results/DataLoaderError.hpp"
#include "core/services/ServiceContainer.hpp"
#include "core/support/DisplayText.hpp"
#include "core/support/JoinedError.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryClipboard.hpp"
#include "testing/ScriptedLoader.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;
using mirevale::testing::FakeServices;

namespace {

const Account account(QUuid::fromString(QStringLiteral("{2E6A7F0C-1D2B-4C3D-9E8F-0A1B2C3D4E5F}")),
                      Account::Provider::github, QUrl(QStringLiteral("https://api.github.com")),
                      QStringLiteral("octo"), QStringLiteral("secret-token"));

Repository repo(const QString& id, const QString& name = {}, bool pinned = false) {
    return {id, name.isEmpty() ? QStringLiteral("team/") + id : name,
            QStringLiteral("https://example.com/") + id, pinned};
}

MergeRequest mr(const QString& id, bool isOwner, bool pinned = false) {
    return {id,
            QStringLiteral("Fix ") + id,
            QStringLiteral("https://example.com/pr/") + id,
            QStringLiteral("team/app"),
            isOwner,
            pinned};
}

template <class Item> QStringList ids(const QList<Item>& items) {
    QStringList result;
    for (const Item& item : items)
        result.append(item.id);
    return result;
}

// Repositories named after their ids, pinned where the id is in `pinned`.
QList<Repository> repos(const QStringList& ids, const QStringList& pinned = {}) {
    QList<Repository> result;
    for (const QString& id : ids)
        result.append(repo(id, {}, pinned.contains(id)));
    return result;
}

template <class Item> using Script = testing::LoadScript<Item>;
using testing::ScriptedLoader;

// Writes what it opens into the shared record, so hiding and opening show their order.
class RecordingOpener final : public UrlOpener {
public:
    explicit RecordingOpener(std::shared_ptr<QStringList> events)
        : events_(std::move(events)) {}
    bool open(const QUrl& url) override {
        events_->append(QStringLiteral("open ") + url.toString());
        return true;
    }

private:
    std::shared_ptr<QStringList> events_;
};

template <class Item> struct Harness {
    FakeServices s;
    ServiceContainer container{s.facilities()};
    std::shared_ptr<ScriptedLoader<Item>> loader = std::make_shared<ScriptedLoader<Item>>();
    std::shared_ptr<QStringList> events = std::make_shared<QStringList>();
    std::shared_ptr<testing::InMemoryClipboard> clipboard =
        std::make_shared<testing::InMemoryClipboard>();
    std::unique_ptr<SearchViewModel<Item>> model = make(AnyDataLoader<Item>(loader));

    std::unique_ptr<SearchViewModel<Item>> make(AnyDataLoader<Item> dataLoader) {
        return std::make_unique<SearchViewModel<Item>>(
            container.accountStore.resolve(), std::move(dataLoader), pinStore(),
            SearchViewModelBase::HideWindow(
                [events = events] { events->append(QStringLiteral("hide")); }),
            SearchViewModelBase::Services{s.mainQueue, s.backgroundQueue,
                                          std::make_shared<RecordingOpener>(events), clipboard,
                                          container.searchLogger()});
    }

    AnyResultItemPinner<Item> pinStore() {
        if constexpr (std::is_same_v<Item, Repository>)
            return container.repositoryPinner.resolve();
        else
            return container.mergeRequestPinner.resolve();
    }

    // Runs a started load to its end, the deferred failure included.
    void deliver() {
        s.backgroundQueue->runAll();
        s.mainQueue->runAll();
    }

    QStringList logs(LogLevel level) const {
        QStringList messages;
        for (const auto& entry : s.logs->entries())
            if (entry.level == level && entry.category == QStringLiteral("search"))
                messages.append(entry.message);
        return messages;
    }
};

AnyError apiError() {
    return MirevaleAPIError::unauthorized(account);
}

} // namespace

class SearchViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Repositories: one section; pinned ones first, loaded order within.
    void repositoryOrder_data() {
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("pinned");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("loaded order")
            << QStringList{"c", "a", "b"} << QStringList{} << "" << QStringList{"c", "a", "b"};
        QTest::newRow("pinned first, each group in loaded order")
            << QStringList{"a", "b", "c", "d"} << QStringList{"d", "b"} << ""
            << QStringList{"b", "d", "a", "c"};
        QTest::newRow("filtered keeps the order")
            << QStringList{"xa", "yb", "xc", "xd"} << QStringList{"xd"} << "team x"
            << QStringList{"xd", "xa", "xc"};
        QTest::newRow("nothing matches")
            << QStringList{"a", "b"} << QStringList{"a"} << "zzz" << QStringList{};
    }
    void repositoryOrder() {
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, pinned);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        Harness<Repository> h;
        h.model->setItems(repos(loaded, pinned));
        h.model->filter(query);
        QCOMPARE(ids(h.model->filteredItems()), shown);
        QCOMPARE(ids(h.model->search(query)).size(), shown.size());
        const auto sections = h.model->sections();
        QCOMPARE(sections.size(), shown.isEmpty() ? 0 : 1);
        QCOMPARE(ids(h.model->items(Repository::Section::none)), shown);
    }

    // Merge requests: sections Pinned, Created, Participating; loaded order within.
    void mergeRequestOrder_data() {
        QTest::addColumn<QList<MergeRequest>>("loaded");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("three sections")
            << QList<MergeRequest>{mr("p1", false), mr("c1", true), mr("x1", true, true),
                                   mr("p2", false), mr("c2", true), mr("x2", false, true)}
            << "" << QStringList{"x1", "x2", "c1", "c2", "p1", "p2"}
            << QStringList{"Pinned", "Created", "Participating"};
        QTest::newRow("no pinned, starts with Created")
            << QList<MergeRequest>{mr("p1", false), mr("c1", true)} << "" << QStringList{"c1", "p1"}
            << QStringList{"Created", "Participating"};
        QTest::newRow("only participating matches")
            << QList<MergeRequest>{mr("c1", true), mr("p1", false)} << "fix p" << QStringList{"p1"}
            << QStringList{"Participating"};
        QTest::newRow("nothing") << QList<MergeRequest>{} << "" << QStringList{} << QStringList{};
    }
    void mergeRequestOrder() {
        QFETCH(QList<MergeRequest>, loaded);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sections);
        Harness<MergeRequest> h;
        h.model->setItems(loaded);
        h.model->filter(query);
        QCOMPARE(ids(h.model->filteredItems()), shown);
        QStringList names;
        for (const auto& section : h.model->sections())
            names.append(section.rawValue());
        QCOMPARE(names, sections);
        QStringList bySection;
        for (const auto& section : h.model->sections())
            bySection += ids(h.model->items(section));
        QCOMPARE(bySection, shown);
        QVERIFY(h.model->items(MergeRequest::Section::pinned).isEmpty() ||
                sections.contains("Pinned"));
    }

    void loads_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QList<QStringList>>("lists");
        QTest::addColumn<QString>("failure"); // "", "api" or "noAccounts"
        QTest::addColumn<QStringList>("after");
        QTest::newRow("completion without a list empties the items")
            << QStringList{"x"} << QList<QStringList>{} << "" << QStringList{};
        QTest::newRow("a list, then completion")
            << QStringList{"x"} << QList<QStringList>{{"a", "b"}} << "" << QStringList{"a", "b"};
        QTest::newRow("partial list, then failure")
            << QStringList{"x"} << QList<QStringList>{{"a"}} << "api" << QStringList{"a"};
        QTest::newRow("failure alone keeps the items")
            << QStringList{"x"} << QList<QStringList>{} << "api" << QStringList{"x"};
        QTest::newRow("no accounts keeps the items")
            << QStringList{"x"} << QList<QStringList>{} << "noAccounts" << QStringList{"x"};
    }
    void loads() {
        QFETCH(QStringList, before);
        QFETCH(QList<QStringList>, lists);
        QFETCH(QString, failure);
        QFETCH(QStringList, after);
        Harness<Repository> h;
        h.model->setItems(repos(before));
        Script<Repository> script;
        for (const QStringList& list : lists)
            script.lists.append(repos(list));
        if (failure == "api")
            script.failure = apiError();
        else if (failure == "noAccounts")
            script.failure = AnyError(DataLoaderError(DataLoaderError::noAccounts));
        h.loader->scripts.push_back(script);

        QSignalSpy states(h.model.get(), &SearchViewModelBase::stateChanged);
        h.model->load(false);
        QCOMPARE(h.model->state(), SearchViewModelBase::Loading);
        QCOMPARE(h.loader->reloads, QList<bool>{false});
        h.s.backgroundQueue->runAll();
        // The lists, then the completion: one main-queue turn each.
        for (qsizetype turn = 0; turn <= lists.size(); ++turn)
            QVERIFY(h.s.mainQueue->runNext());
        QCOMPARE(ids(h.model->items()), after);
        if (failure.isEmpty()) {
            QCOMPARE(h.model->state(), SearchViewModelBase::Success);
            QVERIFY(!h.s.mainQueue->runNext());
            QCOMPARE(h.logs(LogLevel::info).last(), "finished loading results");
            return;
        }
        // A failure shows one turn later.
        QCOMPARE(h.model->state(), SearchViewModelBase::Loading);
        QVERIFY(h.s.mainQueue->runNext());
        QCOMPARE(h.model->state(), SearchViewModelBase::Failed);
        QVERIFY(h.model->error());
        QCOMPARE(h.model->failedForNoAccounts(), failure == "noAccounts");
        const QStringList messages =
            failure == "api" ? QStringList{"GitHub (octo): Unauthorized access, check if your "
                                           "account access token is still valid"}
                             : QStringList{};
        QCOMPARE(h.model->errorMessages(), messages);
        QCOMPARE(states.count(), 2); // loading, failed
        QCOMPARE(h.logs(LogLevel::error).size(), 1);
        QVERIFY(h.logs(LogLevel::error).first().startsWith("failed to load results: "));
        QVERIFY(!h.logs(LogLevel::error).first().contains("secret-token"));
    }

    void loadLogsItsStart() {
        Harness<MergeRequest> h;
        h.model->load(true);
        const auto entries = h.s.logs->entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().level, LogLevel::notice);
        QCOMPARE(entries.first().message,
                 "load results (loader: AnyDataLoader<MergeRequest>, reload cache: true)");
        h.deliver();
        QCOMPARE(h.logs(LogLevel::info), QStringList{"finished loading results"});
    }

    void errorMessagesForThePopover_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("several provider failures")
            << 0
            << QStringList{"GitHub (octo): Unauthorized access, check if your account access "
                           "token is still valid",
                           "GitLab (dev): Invalid account provider URL"};
        QTest::newRow("empty answer") << 1 << QStringList{"Unexpected internal error occurred"};
        QTest::newRow("another kind of error")
            << 2
            << QStringList{"An internal error occurred. Try restarting application, or contact "
                           "the support."};
        QTest::newRow("keyring not unlocked")
            << 3 << QStringList{"Stored accounts could not be read: the keyring was not unlocked."};
        QTest::newRow("keyring failed")
            << 4
            << QStringList{"Stored accounts could not be read from the keyring (the keyring is "
                           "locked)."};
        QTest::newRow("item not a list")
            << 5
            << QStringList{"Stored accounts could not be read: the keyring item is not a list of "
                           "accounts. It is left unchanged."};
        QTest::newRow("entries and a provider failure")
            << 6
            << QStringList{"2 stored accounts could not be read. They are kept as stored.",
                           "GitHub (octo): Unauthorized access, check if your account access "
                           "token is still valid"};
        QTest::newRow("one entry")
            << 7 << QStringList{"One stored account could not be read. It is kept as stored."};
        // The provider's words in a text are shown on one line, up to the bound.
        const QString prefix =
            QStringLiteral("GitHub (octo): Received unexpected provider response: ");
        QTest::newRow("a provider's long answer with line breaks")
            << 8
            << QStringList{(prefix + QStringLiteral("line ").repeated(20'000)).first(1023) +
                           QChar(0x2026)};
        QTest::newRow("a user name of a megabyte")
            << 9
            << QStringList{"GitHub (" + QString(255, u'n') + QChar(0x2026) +
                           "): Invalid account provider URL"};
    }
    void errorMessagesForThePopover() {
        QFETCH(int, kind);
        QFETCH(QStringList, messages);
        const Account other(Account::Provider::gitlab, QUrl("https://gitlab.example"), "dev", "t");
        const AnyError errors[] = {
            MirevaleAPIError::multipleErrors(
                {MirevaleAPIError::unauthorized(account), MirevaleAPIError::invalidURL(other)}),
            MirevaleAPIError::libEmptyResponse(),
            DecodingError({}, "not valid JSON"),
            AccountStoreError::itemUnreadable(KeychainError::userCancelled("get")),
            AccountStoreError::itemUnreadable(
                KeychainError::otherError("get", 5, "the keyring is locked")),
            AccountStoreError::itemUnreadable(DecodingError({}, "expected a list")),
            JoinedError({AccountStoreError::entriesNotLoaded(
                             {DecodingError("[1].provider", "not a known provider"),
                              DecodingError("[3]", "expected an object")}),
                         MirevaleAPIError::unauthorized(account)}),
            AccountStoreError::entriesNotLoaded({DecodingError("[0].url", "not an address")}),
            MirevaleAPIError::unexpectedResponse(account,
                                                 QStringLiteral("line\n").repeated(20'000)),
            MirevaleAPIError::invalidURL(Account(Account::Provider::github, QUrl("https://a.test"),
                                                 QString(1 << 20, u'n'), "t")),
        };
        Harness<Repository> h;
        h.loader->scripts.push_back({{}, errors[kind]});
        h.model->load(false);
        h.deliver();
        QCOMPARE(h.model->errorMessages(), messages);
        QVERIFY(!h.model->failedForNoAccounts());
    }

    // Each failed load is logged: a stored user name or a keyring's text of
    // any length, with line breaks and overrides, is one bounded line there.
    void theFailedLoadsLogLineIsOneBoundedLine_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("a user name of a megabyte") << 0;
        QTest::newRow("a keyring's text of a megabyte") << 1;
        QTest::newRow("both") << 2;
    }
    void theFailedLoadsLogLineIsOneBoundedLine() {
        QFETCH(int, kind);
        const QString huge = QStringLiteral("x\n\u202E") + QString(1 << 20, u'n');
        const MirevaleAPIError provider = MirevaleAPIError::invalidURL(
            Account(Account::Provider::github, QUrl("https://a.test"), huge, "secret-token"));
        const AccountStoreError keyring =
            AccountStoreError::itemUnreadable(KeychainError::otherError("get", 5, huge));
        const AnyError errors[] = {provider, keyring, JoinedError({keyring, provider})};
        Harness<Repository> h;
        h.loader->scripts.push_back({{}, errors[kind]});
        h.model->load(false);
        h.deliver();

        const QStringList logged = h.logs(LogLevel::error);
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().size() < 3 * DisplayText::textLength,
                 qPrintable(logged.first().first(200)));
        const QRegularExpression controls(QStringLiteral(
            "[\\x00-\\x1F\\x7F-\\x9F\\x{2028}\\x{2029}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
        QVERIFY(!logged.first().contains(controls));
        QVERIFY(logged.first().contains(QStringLiteral("x nnn")));
    }

    void twoLoadsInARow() {
        Harness<Repository> h;
        h.loader->scripts.push_back({{repos({"a"})}, {}});
        h.loader->scripts.push_back({{repos({"b"})}, {}});
        h.model->load(false);
        h.s.backgroundQueue->runAll(); // the first load's list and end are queued
        h.model->load(true);
        h.deliver();
        QCOMPARE(ids(h.model->items()), QStringList{"b"});
        QCOMPARE(h.model->state(), SearchViewModelBase::Success);
        QCOMPARE(h.logs(LogLevel::info).count("received results"), 1);
    }

    // The deferred failure of a replaced load must not fail the load that replaced it.
    void replacedLoadsFailureChangesNothing() {
        Harness<Repository> h;
        h.loader->scripts.push_back({{}, apiError()});
        h.loader->scripts.push_back({{repos({"b"})}, {}});
        h.model->load(false);
        h.s.backgroundQueue->runAll();
        QVERIFY(h.s.mainQueue->runNext()); // the failure arrives; "failed" is one turn away
        h.model->load(true);
        QVERIFY(h.s.mainQueue->runNext()); // that turn
        QCOMPARE(h.model->state(), SearchViewModelBase::Loading);
        h.deliver();
        QCOMPARE(h.model->state(), SearchViewModelBase::Success);
        QCOMPARE(ids(h.model->items()), QStringList{"b"});
    }

    void modelDestroyedMidLoad_data() {
        QTest::addColumn<int>("turnsBeforeDestruction");
        QTest::newRow("before the list") << 0;
        QTest::newRow("after the list") << 1;
        QTest::newRow("before the deferred failure") << 2;
    }
    void modelDestroyedMidLoad() {
        QFETCH(int, turnsBeforeDestruction);
        Harness<Repository> h;
        h.loader->scripts.push_back({{repos({"a"})}, apiError()});
        h.model->load(false);
        h.s.backgroundQueue->runAll();
        for (int turn = 0; turn < turnsBeforeDestruction; ++turn)
            QVERIFY(h.s.mainQueue->runNext());
        const qsizetype logged = h.s.logs->entries().size();
        h.model.reset();
        h.s.mainQueue->runAll();
        QCOMPARE(h.s.logs->entries().size(), logged);
        // The store drops the gone model: an account change reaches nobody.
        h.s.logs->clear();
        QVERIFY(!h.container.accountStore.resolve()->add(account));
        QVERIFY(!h.s.logs->messages().join('\n').contains("load results"));
    }

    // Through the real loader: an account change reloads without the cache.
    void accountChangeReloads() {
        Harness<Repository> h;
        auto model = h.make(h.container.repositoryDataLoader.resolve());
        h.s.api->scriptRepositories(Result<QList<Repository>>::success(repos({"a", "b"})));
        QVERIFY(!h.container.accountStore.resolve()->add(account));
        QCOMPARE(model->state(), SearchViewModelBase::Loading);
        QVERIFY(h.s.logs->messages().contains(
            "load results (loader: AnyDataLoader<Repository>, reload cache: true)"));
        h.deliver();
        QCOMPARE(h.s.api->repositoryCalls().size(), 1);
        QCOMPARE(ids(model->items()), QStringList({"a", "b"}));
        QCOMPARE(model->state(), SearchViewModelBase::Success);
        // The scripted model of the harness reloaded too.
        QCOMPARE(h.loader->reloads, QList<bool>{true});
    }

    // Tab switches while the provider takes its time: each new tab's model
    // joins the load under way and shows its answer, as it would have shown
    // its own; one provider call in all.
    void newModelsJoinTheLoadUnderWay() {
        Harness<Repository> h;
        QVERIFY(!h.container.accountStore.resolve()->add(account));
        h.s.api->scriptRepositories(Result<QList<Repository>>::success(repos({"a", "b"})));
        auto shown = h.make(h.container.repositoryDataLoader.resolve());
        h.s.api->whileNextListCallIsUnderWay([&] {
            for (int tab = 0; tab < 5; ++tab) {
                shown = h.make(h.container.repositoryDataLoader.resolve()); // the last one ends
                shown->load(false);
                h.s.backgroundQueue->runAll();
                QCOMPARE(shown->state(), SearchViewModelBase::Loading);
            }
        });
        shown->load(false);
        h.deliver();
        QCOMPARE(h.s.api->repositoryCalls().size(), 1);
        QCOMPARE(shown->state(), SearchViewModelBase::Success);
        QCOMPARE(ids(shown->items()), QStringList({"a", "b"}));
    }

    // An account added while a load is under way: the model's reload makes a
    // call with the new list and shows its answer, not the old list's.
    void anAccountAddedDuringALoadIsLoaded() {
        Harness<Repository> h;
        const auto store = h.container.accountStore.resolve();
        QVERIFY(!store->add(account));
        const Account other(Account::Provider::gitlab, QUrl("https://gitlab.example"), "dev", "t");
        h.s.api->scriptRepositories(Result<QList<Repository>>::success(repos({"a"})));
        h.s.api->scriptRepositories(Result<QList<Repository>>::success(repos({"a", "o"})));
        auto model = h.make(h.container.repositoryDataLoader.resolve());
        h.s.api->whileNextListCallIsUnderWay([&] {
            QVERIFY(!store->add(other));
            h.s.backgroundQueue->runAll();
        });
        model->load(false);
        h.deliver();
        QCOMPARE(h.s.api->repositoryCalls(), QList<QList<Account>>({{account}, {account, other}}));
        QCOMPARE(model->state(), SearchViewModelBase::Success);
        QCOMPARE(ids(model->items()), QStringList({"a", "o"}));
    }

    void navigateAndSelect_data() {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("selected"); // empty: none
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("logged");
        const QStringList abc{"a", "b", "c"};
        const QString notFound = "selected item not found, switch to first item";
        QTest::newRow("down from none") << abc << ""
                                        << "navigate 1"
                                        << "a" << QStringList{notFound};
        QTest::newRow("up from none") << abc << ""
                                      << "navigate -1"
                                      << "a" << QStringList{notFound};
        QTest::newRow("down") << abc << "a"
                              << "navigate 1"
                              << "b" << QStringList{"navigate to item (id: b, url: <private>)"};
        QTest::newRow("up") << abc << "c"
                            << "navigate -1"
                            << "b" << QStringList{"navigate to item (id: b, url: <private>)"};
        QTest::newRow("down from the last") << abc << "c"
                                            << "navigate 1"
                                            << "c" << QStringList{};
        QTest::newRow("up from the first") << abc << "a"
                                           << "navigate -1"
                                           << "a" << QStringList{};
        QTest::newRow("selected id gone") << abc << "zz"
                                          << "navigate 1"
                                          << "a" << QStringList{notFound};
        QTest::newRow("empty list") << QStringList{} << ""
                                    << "navigate 1"
                                    << "" << QStringList{notFound};
        QTest::newRow("select") << abc << ""
                                << "select 1"
                                << "b" << QStringList{};
        QTest::newRow("select out of range") << abc << "a"
                                             << "select 3"
                                             << "" << QStringList{};
        QTest::newRow("select below range") << abc << "a"
                                            << "select -1"
                                            << "" << QStringList{};
        QTest::newRow("select 0 of nothing") << QStringList{} << "a"
                                             << "select 0"
                                             << "" << QStringList{};
    }
    void navigateAndSelect() {
        QFETCH(QStringList, shown);
        QFETCH(QString, selected);
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        QFETCH(QStringList, logged);
        Harness<Repository> h;
        h.model->setItems(repos(shown));
        h.model->setSelectedItemID(selected.isEmpty() ? std::nullopt
                                                      : std::optional<QString>(selected));
        h.s.logs->clear();
        const int argument = operation.section(' ', 1).toInt();
        if (operation.startsWith("navigate"))
            h.model->navigate(argument);
        else
            h.model->selectItem(argument);
        QCOMPARE(h.model->selectedItemID().value_or(QString()), expected);
        QCOMPARE(h.logs(LogLevel::debug), logged);
        const int index = shown.indexOf(expected);
        QCOMPARE(h.model->selectedItemIndex().value_or(-1), expected.isEmpty() ? -1 : index);
        QCOMPARE(h.model->isFirstItemSelected(), !expected.isEmpty() && index == 0);
        QCOMPARE(h.model->selectedItem().has_value(), !expected.isEmpty());
    }

    // Copying takes what opening opens, in its normal form; anything else is
    // refused alike: nothing on the clipboard or opened, and an error line.
    void openAndCopy_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("copied"); // empty: the clipboard keeps what it held
        QTest::addColumn<QStringList>("opening");
        QTest::newRow("selected") << "https://example.com/a" << true << "https://example.com/a"
                                  << QStringList{"hide", "open https://example.com/a"};
        QTest::newRow("in its normal form")
            << "HTTPS://Example.com/caf\u00E9" << true << "https://example.com/caf%C3%A9"
            << QStringList{"hide", "open https://example.com/caf\u00E9"};
        QTest::newRow("nothing selected")
            << "https://example.com/a" << false << "" << QStringList{};
        QTest::newRow("an address with a space hides and opens nothing")
            << "https://example.com/a b" << true << "" << QStringList{"hide"};
        QTest::newRow("not a web address")
            << "file:///etc/passwd" << true << "" << QStringList{"hide"};
        QTest::newRow("script") << "javascript:alert(1)" << true << "" << QStringList{"hide"};
        QTest::newRow("a line break and a command")
            << "https://example.com/a\nrm -rf ~" << true << "" << QStringList{"hide"};
        QTest::newRow("a terminal's clipboard escape")
            << "https://example.com/a\x1b]52;c;aGk=\x07" << true << "" << QStringList{"hide"};
        QTest::newRow("200 KB") << "https://example.com/" + QString(200'000, u'a') << true << ""
                                << QStringList{"hide"};
    }
    void openAndCopy() {
        QFETCH(QString, url);
        QFETCH(bool, select);
        QFETCH(QString, copied);
        QFETCH(QStringList, opening);
        Harness<Repository> h;
        h.model->setItems({{"a", "team/a", url}, {"b", "team/b", "https://example.com/b"}});
        h.model->setSelectedItemID(select ? std::optional<QString>("a") : std::nullopt);
        h.clipboard->setText("before");
        h.s.logs->clear();

        h.model->copySelectedItemURL();
        QCOMPARE(h.clipboard->text(), copied.isEmpty() ? QString("before") : copied);
        QVERIFY(h.events->isEmpty()); // the panel stays
        h.model->openSelectedItem();
        QCOMPARE(*h.events, opening);
        const QStringList logged =
            select ? QStringList{"copy url of selected result item (id: a, url: <private>)",
                                 "open selected result item (id: a, url: <private>)"}
                   : QStringList{};
        QCOMPARE(h.logs(LogLevel::info), logged);
        const QStringList refused =
            select && copied.isEmpty()
                ? QStringList{"refused to copy the url of result item (id: a): not a web address",
                              "refused to open the url of result item (id: a): not a web address"}
                : QStringList{};
        QCOMPARE(h.logs(LogLevel::error), refused);
    }

    void selectionOfAGoneResultDoesNothing() {
        Harness<Repository> h;
        h.model->setItems(repos({"a", "b"}));
        h.model->setSelectedItemID(QStringLiteral("b"));
        h.model->setQuery(QStringLiteral("team/a"));
        h.model->setSelectedItemID(QStringLiteral("b"));
        QVERIFY(!h.model->selectedItem());
        h.model->openSelectedItem();
        h.model->copySelectedItemURL();
        QVERIFY(h.events->isEmpty());
        QVERIFY(h.clipboard->text().isEmpty());
    }

    // GitLab lists a merge request assigned to you and awaiting your review
    // twice; selection must pass it and pins must see one result.
    void repeatedIDsKeepTheFirstCopy() {
        Harness<MergeRequest> h;
        h.loader->scripts.push_back(
            {{{mr("a", true), mr("m", false), mr("b", true)}, {mr("m", false), mr("c", false)}},
             {}});
        h.model->load(false);
        h.deliver();
        QCOMPARE(ids(h.model->items()), QStringList({"a", "m", "b", "c"}));
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"a", "b", "m", "c"}));
        h.model->selectItem(0);
        for (const char* expected : {"b", "m", "c"}) {
            h.model->navigate(1);
            QCOMPARE(h.model->selectedItemID().value_or(QString()), expected);
        }
        h.model->togglePinOfSelectedItem(); // c
        h.model->selectItem(3);             // m
        h.model->togglePinOfSelectedItem();
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"m", "c", "a", "b"}));
        QCOMPARE(h.model->items(MergeRequest::Section::pinned).size(), 2);
    }

    void pinning() {
        Harness<Repository> h;
        h.model->setItems(repos({"a", "b", "c"}));
        h.model->setSelectedItemID(QStringLiteral("c"));
        QSignalSpy itemsChanges(h.model.get(), &SearchViewModelBase::itemsChanged);
        const Repository c = h.model->filteredItem(2);

        h.model->pin(c);
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"c", "a", "b"}));
        QVERIFY(h.model->items()[2].pinned);
        QCOMPARE(h.model->selectedItemID(), QStringLiteral("c")); // the selection follows
        QCOMPARE(itemsChanges.count(), 1);

        // The same copy again: its pinned flag no longer matches, so nothing changes.
        h.model->pin(c);
        QCOMPARE(itemsChanges.count(), 1);

        // The pin control writes the store first, then the model.
        h.model->togglePinAt(0);
        QVERIFY(!h.model->items()[2].pinned);
        QCOMPARE(h.s.userDefaults->stringArray("pinnedResults.repository"),
                 std::optional<QStringList>(QStringList{}));
        h.model->togglePinAt(1); // b
        QCOMPARE(h.s.userDefaults->stringArray("pinnedResults.repository"),
                 std::optional<QStringList>(QStringList{"b"}));
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"b", "a", "c"}));
    }

    void sameResultsAnnounceNothing() {
        Harness<Repository> h;
        h.loader->scripts.push_back({{repos({"a", "b"})}, {}});
        h.loader->scripts.push_back({{repos({"a", "b"})}, {}});
        h.loader->scripts.push_back({{repos({"a", "b"}, {"b"})}, {}});
        h.model->load(false);
        h.deliver();
        h.model->selectItem(1);
        QSignalSpy itemsChanges(h.model.get(), &SearchViewModelBase::itemsChanged);
        QSignalSpy resets(h.model->filteredItemsModel(), &QAbstractItemModel::modelReset);
        h.model->load(true);
        h.deliver();
        QCOMPARE(itemsChanges.count(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(h.model->selectedItemID(), QStringLiteral("b"));
        h.model->load(true); // b arrives pinned: a change
        h.deliver();
        QCOMPARE(itemsChanges.count(), 1);
        QCOMPARE(ids(h.model->filteredItems()), QStringList({"b", "a"}));
        QCOMPARE(h.model->selectedItemID(), QStringLiteral("b"));
    }

    void queryFiltersSelectsFirstAndClearsHover() {
        Harness<Repository> h;
        h.model->setItems(
            {repo("1", "mirevale/app"), repo("2", "mirevale/web"), repo("3", "other/app")});
        h.model->selectItem(2);
        h.model->hoverItemAt(2);
        QCOMPARE(h.model->hoveredItemID(), QStringLiteral("3"));
        h.s.logs->clear();
        h.model->setQuery(QStringLiteral(" app  MIRE "));
        QCOMPARE(ids(h.model->filteredItems()), QStringList{"1"});
        QCOMPARE(h.model->selectedItemID(), QStringLiteral("1"));
        QVERIFY(!h.model->hoveredItemID());
        QCOMPARE(h.logs(LogLevel::debug), QStringList{"search results by query <private>"});
        h.s.logs->clear();
        h.model->setQuery(QStringLiteral(" \t"));
        QCOMPARE(h.model->filteredCount(), 3);
        QVERIFY(h.s.logs->entries().isEmpty());
    }

    // The list shows each name on one line, in the order its characters
    // came, whatever the provider put in it; searching sees the names as they came.
    void namesAreShownOnOneLine() {
        Harness<MergeRequest> h;
        MergeRequest request = mr("a", true);
        request.name = QStringLiteral("Fix\nthe\r\nbuild\u202Egnp.exe");
        request.repositoryName = QStringLiteral("team/") + QChar(0) + QStringLiteral("app");
        h.model->setItems({request, mr("b", true)});
        QAbstractItemModel* list = h.model->filteredItemsModel();
        const QHash<int, QByteArray> roles = list->roleNames();
        QCOMPARE(list->data(list->index(0, 0), roles.key("name")).toString(),
                 "Fix the  buildgnp.exe");
        QCOMPARE(list->data(list->index(0, 0), roles.key("repositoryName")).toString(),
                 "team/ app");
        QCOMPARE(list->data(list->index(1, 0), roles.key("name")).toString(), "Fix b");
        QCOMPARE(h.model->filteredItem(0).name, request.name);
        h.model->setQuery(QStringLiteral("build"));
        QCOMPARE(h.model->filteredCount(), 1);
    }

    // The list model stays consistent through queries, loads, pins and selection.
    void listModel() {
        Harness<MergeRequest> h;
        QAbstractItemModel* list = h.model->filteredItemsModel();
        QAbstractItemModelTester tester(list,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy moves(list, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(list, &QAbstractItemModel::dataChanged);

        h.loader->scripts.push_back({{{mr("a", true), mr("b", false), mr("c", true)}}, {}});
        h.model->load(false);
        h.deliver();
        QCOMPARE(list->rowCount(), 3);
        const QHash<int, QByteArray> roles = list->roleNames();
        const auto value = [&](int row, const char* role) {
            return list->data(list->index(row, 0), roles.key(role));
        };
        QCOMPARE(value(0, "itemID").toString(), "a");
        QCOMPARE(value(0, "name").toString(), "Fix a");
        QCOMPARE(value(0, "url").toString(), "https://example.com/pr/a");
        QCOMPARE(value(0, "sectionName").toString(), "Created");
        QCOMPARE(value(0, "sectionOrder").toInt(), 1);
        QCOMPARE(value(2, "sectionName").toString(), "Participating");
        QCOMPARE(value(2, "repositoryName").toString(), "team/app");
        QCOMPARE(value(2, "isOwner").toBool(), false);
        QCOMPARE(value(0, "selected").toBool(), true); // the first result on arrival

        changes.clear();
        h.model->navigate(1);
        QCOMPARE(value(0, "selected").toBool(), false);
        QCOMPARE(value(1, "selected").toBool(), true);
        QCOMPARE(changes.count(), 2);
        h.model->hoverItemAt(2);
        QCOMPARE(value(2, "hovered").toBool(), true);

        // Pinning moves one row into the Pinned section.
        h.model->togglePinAt(2); // b, participating
        QCOMPARE(moves.count(), 1);
        QCOMPARE(value(0, "itemID").toString(), "b");
        QCOMPARE(value(0, "pinned").toBool(), true);
        QCOMPARE(value(0, "sectionName").toString(), "Pinned");
        QCOMPARE(h.model->selectedIndex(), 2); // c stays selected

        h.model->setQuery(QStringLiteral("fix c"));
        QCOMPARE(list->rowCount(), 1);
        h.model->setQuery(QString());
        QCOMPARE(list->rowCount(), 3);
        h.loader->scripts.push_back({{{mr("d", false)}}, {}});
        h.model->load(true);
        h.deliver();
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(value(0, "itemID").toString(), "d");
    }
};

QTEST_GUILESS_MAIN(SearchViewModelTest)
#include "SearchViewModelTest.moc"
