#include "core/DataLoaderError.hpp"
#include "core/Log.hpp"
#include "core/NotificationName.hpp"
#include "core/ServiceContainer.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryPasteboard.hpp"
#include "testing/RecordingUrlOpener.hpp"
#include "testing/ScriptedLoader.hpp"
#include "ui/HideWindowAction.hpp"
#include "ui/ViewEngine.hpp"
#include "ui/ViewServices.hpp"
#include "viewmodels/OpenPreferencesAction.hpp"
#include "viewmodels/SearchPanelViewModel.hpp"
#include "viewmodels/SearchViewModelFactory.hpp"

#include <QQmlContext>
#include <QQuickWindow>
#include <QtQuickTest>

using namespace mirevale;
using namespace mirevale::ui;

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
    std::shared_ptr<testing::InMemoryPasteboard> pasteboard =
        std::make_shared<testing::InMemoryPasteboard>();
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
    Q_INVOKABLE QString copied() const { return pasteboard->string(); }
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
        pasteboard->setString({});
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
        , fakes(fakeServices) {}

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

    // What the preferences window does when it is opened: it is made with its
    // listener for tab switches.
    void openSettings() {
        fakes.settingsEvents.append(QStringLiteral("open"));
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
    SearchViewModelFactory factory{sources(),
                                   {container.mainQueue.resolve(),
                                    container.backgroundQueue.resolve(), fakes.opener,
                                    fakes.pasteboard, container.searchLogger()}};
    NotificationCenter::Observation settingsWindow;
    OpenPreferencesAction openPreferences{container.mainQueue.resolve(), center,
                                          [this] { openSettings(); }};
    ViewServices services{notifications};
    SearchPanelViewModel panelModel{container.userSettings.resolve(), center,
                                    [] { return std::chrono::system_clock::now(); },
                                    container.searchLogger()};
    HideWindowAction noWindow;
    std::unique_ptr<QQuickWindow> probe = std::make_unique<QQuickWindow>();
    HideWindowAction hideProbe{probe.get()};
};

// The views under test get the services the composition root would give them,
// over fakes: "panelModel" is a panel's content state, "noWindow" a
// window-hiding action without a window, "probeWindow" a shown window and
// "hideProbe" the action that hides it, and "fakes" the scripted loads and
// the records.
class QuickTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() {
        env_ = std::make_unique<ViewEnvironment>(fakeServices_);
        env_->services.setSearchViewModelFactory(&env_->factory);
        env_->services.setOpenPreferencesAction(&env_->openPreferences);
        env_->probe->resize(100, 100);
        env_->probe->show();
    }

    // Once for each test file.
    void qmlEngineAvailable(QQmlEngine* engine) {
        ViewEngine::prepare(*engine);
        env_->services.attach(*engine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("panelModel"), &env_->panelModel);
        context->setContextProperty(QStringLiteral("noWindow"), &env_->noWindow);
        context->setContextProperty(QStringLiteral("probeWindow"), env_->probe.get());
        context->setContextProperty(QStringLiteral("hideProbe"), &env_->hideProbe);
        context->setContextProperty(QStringLiteral("fakes"), &env_->fakes);
    }

    void cleanupTestCase() {
        // Loads left waiting hold their queue; windows go while the application lives.
        env_->fakes.deliver();
        env_->probe.reset();
    }

private:
    testing::FakeServices fakeServices_;
    std::unique_ptr<ViewEnvironment> env_;
};

QUICK_TEST_MAIN_WITH_SETUP(views, QuickTestSetup)
#include "QuickTestSetup.moc"
