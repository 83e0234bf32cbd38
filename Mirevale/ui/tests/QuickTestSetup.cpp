#include "PreferencesTestBench.hpp"
#include "core/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "ui/HideWindowAction.hpp"
#include "ui/ViewEngine.hpp"
#include "ui/ViewServices.hpp"
#include "ui/tests/OnboardingViewsFixture.hpp"
#include "viewmodels/SearchPanelViewModel.hpp"

#include <QQmlContext>
#include <QtQuickTest>

using namespace mirevale;
using namespace mirevale::ui;

// The views under test get the services the composition root would give them,
// over fakes: "panelModel" is a panel's content state, "noWindow" a
// window-hiding action without a window, "preferences" the bench of the
// preferences views (tests in preferences/) and "onboardingFixture" what the
// onboarding views and the shortcut recorder work on.
class QuickTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        ViewEngine::prepare(*engine);
        services_.setPreferences(&preferences_);
        services_.attach(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("panelModel"), &panelModel_);
        engine->rootContext()->setContextProperty(QStringLiteral("noWindow"), &noWindow_);
        engine->rootContext()->setContextProperty(QStringLiteral("preferences"), &bench_);
        // Made once the application exists: it holds a window.
        if (!onboardingFixture_)
            onboardingFixture_ = std::make_unique<testing::OnboardingViewsFixture>();
        engine->rootContext()->setContextProperty(QStringLiteral("onboardingFixture"),
                                                  onboardingFixture_.get());
    }

private:
    std::shared_ptr<NotificationCenter> center_ = std::make_shared<NotificationCenter>();
    std::shared_ptr<testing::CapturingLogSink> logs_ =
        std::make_shared<testing::CapturingLogSink>();
    NotificationBridge notifications_{center_};
    testing::PreferencesTestBench bench_{center_};
    PreferencesServices preferences_{bench_.services()};
    ViewServices services_{notifications_};
    SearchPanelViewModel panelModel_{
        std::make_shared<UserSettings>(std::make_shared<testing::InMemoryUserDefaults>()), center_,
        [] { return std::chrono::system_clock::now(); }, Log::search(logs_)};
    HideWindowAction noWindow_;
    std::unique_ptr<testing::OnboardingViewsFixture> onboardingFixture_;
};

QUICK_TEST_MAIN_WITH_SETUP(views, QuickTestSetup)
#include "QuickTestSetup.moc"
