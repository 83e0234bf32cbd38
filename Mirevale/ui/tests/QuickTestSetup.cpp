#include "PreferencesTestBench.hpp"
#include "core/events/NotificationName.hpp"
#include "core/logging/Log.hpp"
#include "core/results/DataLoaderError.hpp"
#include "core/services/ServiceContainer.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryClipboard.hpp"
#include "testing/ManualQueue.hpp"
#include "testing/RecordingUrlOpener.hpp"
#include "testing/ScriptedLoader.hpp"
#include "ui/engine/ViewEngine.hpp"
#include "ui/engine/ViewServices.hpp"
#include "ui/shared/HideWindowAction.hpp"
#include "ui/tests/OnboardingViewsFixture.hpp"
#include "ui/tests/ScriptedSearchViewModel.hpp"
#include "viewmodels/panel/SearchPanelViewModel.hpp"
#include "viewmodels/search/OpenPreferencesAction.hpp"
#include "viewmodels/search/SearchViewModelFactory.hpp"

#include <QQmlContext>
#include <QQuickWindow>
#include <QtQuickTest>

using namespace mirevale;
using namespace mirevale::ui;

// The main queue as a test drives it from QML: time moves only when told.
class QueueDriver : public QObject {
    Q_OBJECT

public:
    explicit QueueDriver(std::shared_ptr<testing::ManualQueue> queue)
        : queue_(std::move(queue)) {}

    Q_INVOKABLE int advance(int milliseconds) {
        return int(queue_->advance(std::chrono::milliseconds(milliseconds)));
    }
    Q_INVOKABLE int pendingCount() const { return int(queue_->pendingCount()); }

private:
    std::shared_ptr<testing::ManualQueue> queue_;
};

// The notification centre as the views' tests see it: what the search field
// posted, as "SearchBar.performCommand moveDown:" or "SearchBar.pin", and the
// panel's appearing and disappearing posted as its controller posts them.
class NotificationLog : public QObject {
    Q_OBJECT

public:
    explicit NotificationLog(std::shared_ptr<NotificationCenter> center)
        : center_(std::move(center)) {
        for (const QString& name :
             {NotificationName::searchBarPerformCommand, NotificationName::searchBarPin,
              NotificationName::searchBarRefresh,
              NotificationName::searchBarCopyWhenTextNotSelected})
            observations_.push_back(
                center_->addObserver(name, [this](const Notification& notification) {
                    const auto* command = notification.objectAs<SearchBarCommand>();
                    posted_.append(command ? notification.name + " " + selectorName(*command)
                                           : notification.name);
                }));
    }

    Q_INVOKABLE QStringList posted() const { return posted_; }
    Q_INVOKABLE void clear() { posted_.clear(); }
    Q_INVOKABLE void postSearchPanelDidAppear() {
        center_->post(NotificationName::searchPanelDidAppear);
    }
    Q_INVOKABLE void postSearchPanelDidDisappear() {
        center_->post(NotificationName::searchPanelDidDisappear);
    }

private:
    std::shared_ptr<NotificationCenter> center_;
    std::vector<NotificationCenter::Observation> observations_;
    QStringList posted_;
};

// What the views under test reach instead of the providers and the desktop:
// scripted loads, the queues they run on, and records of what was opened,
// copied, pinned and asked of the preferences window.
class ViewFakes : public QObject {
    Q_OBJECT

public:
    explicit ViewFakes(testing::FakeServices& fakes)
        : fakes_(fakes) {}

    std::shared_ptr<testing::ScriptedLoader<Repository>> repositories =
        std::make_shared<testing::ScriptedLoader<Repository>>();
    std::shared_ptr<testing::ScriptedLoader<MergeRequest>> mergeRequests =
        std::make_shared<testing::ScriptedLoader<MergeRequest>>();
    std::shared_ptr<testing::RecordingUrlOpener> opener =
        std::make_shared<testing::RecordingUrlOpener>();
    std::shared_ptr<testing::InMemoryClipboard> clipboard =
        std::make_shared<testing::InMemoryClipboard>();
    QStringList settingsEvents;

    // The next repository load sends these results: each {id, name, pinned}.
    Q_INVOKABLE void scriptRepositories(const QVariantList& rows) {
        QList<Repository> list;
        for (const QVariant& row : rows) {
            const QVariantMap map = row.toMap();
            const QString id = map.value(QStringLiteral("id")).toString();
            list.append({id, map.value(QStringLiteral("name"), id).toString(),
                         QStringLiteral("https://example.com/") + id,
                         map.value(QStringLiteral("pinned")).toBool()});
        }
        repositories->scripts.push_back({{list}, {}});
    }
    // The next merge-request load sends these: each {id, name, isOwner, pinned}.
    Q_INVOKABLE void scriptMergeRequests(const QVariantList& rows) {
        QList<MergeRequest> list;
        for (const QVariant& row : rows) {
            const QVariantMap map = row.toMap();
            const QString id = map.value(QStringLiteral("id")).toString();
            list.append({id, map.value(QStringLiteral("name"), id).toString(),
                         QStringLiteral("https://example.com/pr/") + id, QStringLiteral("team/app"),
                         map.value(QStringLiteral("isOwner")).toBool(),
                         map.value(QStringLiteral("pinned")).toBool()});
        }
        mergeRequests->scripts.push_back({{list}, {}});
    }
    // The next repository load fails for lack of accounts.
    Q_INVOKABLE void scriptNoAccounts() {
        repositories->scripts.push_back(
            {{}, AnyError(DataLoaderError(DataLoaderError::noAccounts))});
    }
    // Runs every load and delivery, the deferred failure included.
    Q_INVOKABLE void deliver() {
        while (fakes_.backgroundQueue->runAll() + fakes_.mainQueue->runAll() > 0) {
        }
    }
    // The next turn of the main queue only.
    Q_INVOKABLE bool runMainQueueTurn() { return fakes_.mainQueue->runNext(); }
    // The reload flag of each repository load so far.
    Q_INVOKABLE QVariantList repositoryLoads() const {
        QVariantList flags;
        for (const bool flag : repositories->reloads)
            flags.append(flag);
        return flags;
    }
    Q_INVOKABLE QStringList opened() const {
        QStringList urls;
        for (const QUrl& url : opener->opened)
            urls.append(url.toString());
        return urls;
    }
    Q_INVOKABLE QString copied() const { return clipboard->text(); }
    Q_INVOKABLE QStringList pinnedRepositories() const {
        return fakes_.userDefaults->stringArray(QStringLiteral("pinnedResults.repository"))
            .value_or(QStringList());
    }
    Q_INVOKABLE QStringList settingsWindowEvents() const { return settingsEvents; }

    Q_INVOKABLE void reset() {
        deliver();
        repositories->scripts.clear();
        repositories->reloads.clear();
        mergeRequests->scripts.clear();
        mergeRequests->reloads.clear();
        opener->opened.clear();
        clipboard->setText({});
        settingsEvents.clear();
        fakes_.userDefaults->removeObject(QStringLiteral("pinnedResults.repository"));
        fakes_.userDefaults->removeObject(QStringLiteral("pinnedResults.mergeRequest"));
    }

private:
    testing::FakeServices& fakes_;
};

// The services the composition root would give the views, over fakes. Made
// once the application exists: services are resolved on its main thread.
struct ViewEnvironment {
    explicit ViewEnvironment(testing::FakeServices& fakeServices)
        : container(fakeServices.facilities())
        , fakes(fakeServices)
        , queueDriver(fakeServices.mainQueue) {}

    SearchViewModelFactory::Sources sources() {
        auto sources = SearchViewModelFactory::sourcesOf(container);
        sources.repositoryDataLoader = [this] {
            return AnyDataLoader<Repository>(fakes.repositories);
        };
        sources.mergeRequestDataLoader = [this] {
            return AnyDataLoader<MergeRequest>(fakes.mergeRequests);
        };
        return sources;
    }

    // What the preferences window does when it is opened: it is made on the
    // tab, with its listener for tab switches.
    void openSettings(SettingsView::Tab tab) {
        fakes.settingsEvents.append(tab == SettingsView::Tab::accounts
                                        ? QStringLiteral("open on the accounts tab")
                                        : QStringLiteral("open on another tab"));
        settingsWindow = center->addObserver(
            NotificationName::settingsSwitchTab, [this](const Notification& notification) {
                const auto* tab = notification.objectAs<SettingsView::Tab>();
                fakes.settingsEvents.append(tab && *tab == SettingsView::Tab::accounts
                                                ? QStringLiteral("accounts tab")
                                                : QStringLiteral("another tab"));
            });
    }

    ServiceContainer container;
    std::shared_ptr<NotificationCenter> center = container.notificationCenter.resolve();
    ViewFakes fakes;
    NotificationBridge notifications{center};
    NotificationLog notificationLog{center};
    SearchViewModelFactory factory{sources(),
                                   {container.mainQueue.resolve(),
                                    container.backgroundQueue.resolve(), fakes.opener,
                                    fakes.clipboard, container.searchLogger()}};
    NotificationCenter::Observation settingsWindow;
    OpenPreferencesAction openPreferences{container.mainQueue.resolve(), center,
                                          [this](SettingsView::Tab tab) { openSettings(tab); }};
    ViewServices services{notifications};
    testing::PreferencesTestBench bench{center};
    PreferencesServices preferences{bench.services()};
    SearchPanelViewModel panelModel{
        container.userSettings.resolve(), center, container.mainQueue.resolve(),
        [] { return std::chrono::system_clock::now(); }, container.searchLogger()};
    QueueDriver queueDriver;
    HideWindowAction noWindow;
    std::unique_ptr<QQuickWindow> probe = std::make_unique<QQuickWindow>();
    HideWindowAction hideProbe{probe.get()};
    testing::ScriptedSearchViewModel scripted;
    std::unique_ptr<testing::OnboardingViewsFixture> onboardingFixture =
        std::make_unique<testing::OnboardingViewsFixture>();
};

// The views under test get the services the composition root would give them,
// over fakes: "panelModel" is a panel's content state, "mainQueue" the main
// queue as a test drives it, "noWindow" a window-hiding action without a
// window, "probeWindow" a shown window and "hideProbe" the action that hides
// it, "scripted" a tab's search
// in the state a test sets, "fakes" the scripted loads and the records,
// "notificationLog" what the search field posted and the panel's appearing,
// "preferences" the bench of the preferences views (tests in preferences/) and
// "onboardingFixture" what the onboarding views and the shortcut recorder work on.
class QuickTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() {
        env_ = std::make_unique<ViewEnvironment>(fakeServices_);
        env_->services.setSearchViewModelFactory(&env_->factory);
        env_->services.setOpenPreferencesAction(&env_->openPreferences);
        env_->services.setUrlOpener(env_->fakes.opener);
        env_->services.setPreferences(&env_->preferences);
        env_->probe->resize(100, 100);
        env_->probe->show();
    }

    // Once for each test file.
    void qmlEngineAvailable(QQmlEngine* engine) {
        ViewEngine::prepare(*engine);
        env_->services.attach(*engine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("panelModel"), &env_->panelModel);
        context->setContextProperty(QStringLiteral("mainQueue"), &env_->queueDriver);
        context->setContextProperty(QStringLiteral("noWindow"), &env_->noWindow);
        context->setContextProperty(QStringLiteral("probeWindow"), env_->probe.get());
        context->setContextProperty(QStringLiteral("hideProbe"), &env_->hideProbe);
        context->setContextProperty(QStringLiteral("scripted"), &env_->scripted);
        context->setContextProperty(QStringLiteral("fakes"), &env_->fakes);
        context->setContextProperty(QStringLiteral("notificationLog"), &env_->notificationLog);
        context->setContextProperty(QStringLiteral("preferences"), &env_->bench);
        context->setContextProperty(QStringLiteral("onboardingFixture"),
                                    env_->onboardingFixture.get());
    }

    void cleanupTestCase() {
        // Loads left waiting hold their queue; windows go while the application lives.
        env_->fakes.deliver();
        env_->probe.reset();
        env_->onboardingFixture.reset();
    }

private:
    testing::FakeServices fakeServices_;
    std::unique_ptr<ViewEnvironment> env_;
};

QUICK_TEST_MAIN_WITH_SETUP(views, QuickTestSetup)
#include "QuickTestSetup.moc"
