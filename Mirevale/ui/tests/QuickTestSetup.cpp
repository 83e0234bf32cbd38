#include "PreferencesTestBench.hpp"
#include "core/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/ManualQueue.hpp"
#include "ui/HideWindowAction.hpp"
#include "ui/ViewEngine.hpp"
#include "ui/ViewServices.hpp"
#include "ui/tests/OnboardingViewsFixture.hpp"
#include "ui/tests/ScriptedSearchViewModel.hpp"
#include "viewmodels/SearchPanelViewModel.hpp"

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

// The views under test get the services the composition root would give them,
// over fakes: "panelModel" is a panel's content state, "mainQueue" its queue,
// "noWindow" a window-hiding action without a window, "hidingWindow" one that
// hides "otherWindow", "scripted" a tab's search in the state a test sets,
// "preferences" the bench of the preferences views (tests in preferences/) and
// "onboardingFixture" what the onboarding views and the shortcut recorder work on.
class QuickTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        ViewEngine::prepare(*engine);
        services_.setPreferences(&preferences_);
        services_.attach(*engine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("panelModel"), &panelModel_);
        context->setContextProperty(QStringLiteral("mainQueue"), &queueDriver_);
        context->setContextProperty(QStringLiteral("noWindow"), &noWindow_);
        // Windows need the application, which is made after this object.
        otherWindow_ = std::make_unique<QQuickWindow>();
        hidingWindow_ = std::make_unique<HideWindowAction>(otherWindow_.get());
        context->setContextProperty(QStringLiteral("otherWindow"), otherWindow_.get());
        context->setContextProperty(QStringLiteral("hidingWindow"), hidingWindow_.get());
        context->setContextProperty(QStringLiteral("scripted"), &scripted_);
        context->setContextProperty(QStringLiteral("preferences"), &bench_);
        // Made once the application exists: it holds a window.
        if (!onboardingFixture_)
            onboardingFixture_ = std::make_unique<testing::OnboardingViewsFixture>();
        context->setContextProperty(QStringLiteral("onboardingFixture"), onboardingFixture_.get());
    }

private:
    std::shared_ptr<NotificationCenter> center_ = std::make_shared<NotificationCenter>();
    std::shared_ptr<testing::CapturingLogSink> logs_ =
        std::make_shared<testing::CapturingLogSink>();
    std::shared_ptr<testing::ManualQueue> mainQueue_ = std::make_shared<testing::ManualQueue>();
    NotificationBridge notifications_{center_};
    testing::PreferencesTestBench bench_{center_};
    PreferencesServices preferences_{bench_.services()};
    ViewServices services_{notifications_};
    SearchPanelViewModel panelModel_{
        std::make_shared<UserSettings>(std::make_shared<testing::InMemoryUserDefaults>()), center_,
        mainQueue_, [] { return std::chrono::system_clock::now(); }, Log::search(logs_)};
    QueueDriver queueDriver_{mainQueue_};
    HideWindowAction noWindow_;
    std::unique_ptr<testing::OnboardingViewsFixture> onboardingFixture_;
    std::unique_ptr<QQuickWindow> otherWindow_;
    std::unique_ptr<HideWindowAction> hidingWindow_;
    testing::ScriptedSearchViewModel scripted_;
};

QUICK_TEST_MAIN_WITH_SETUP(views, QuickTestSetup)
#include "QuickTestSetup.moc"
