#include "app/CompositionRoot.hpp"
#include "core/logging/Log.hpp"
#include "testing/FakeServices.hpp"
#include "testing/window/X11TestTools.hpp"
#include "ui/shared/HideWindowAction.hpp"
#include "ui/shared/PanelDragArea.hpp"
#include "viewmodels/onboarding/OnboardingViewModel.hpp"

#include <QGuiApplication>
#include <QtTest>

using namespace mirevale;
using namespace mirevale::testing;

namespace {

// Counts the close events a window receives.
class CloseEventCounter final : public QObject {
public:
    explicit CloseEventCounter(QWindow& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            ++count;
        return false;
    }
    int count = 0;
};

} // namespace

// The onboarding window as the program builds it, on a real X server that the
// test starts: what the window system sees of it, its focus, and the ways it
// closes. The application's end is a counter here.
class OnboardingWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        root_ = std::make_unique<app::CompositionRoot>(fakes_.facilities(), nullptr);
    }

    void init() {
        fakes_.userDefaults->removeObject(UserSettings::hasAgreedWithEULAKey);
        completions_ = 0;
        terminations_ = 0;
        controller_ = std::make_unique<ui::OnboardingController>(
            root_->services().userSettings.resolve(),
            [this] { return root_->makeOnboardingWindow(); }, [this] { ++terminations_; },
            Log::onboarding(fakes_.logs));
        controller_->start([this] { ++completions_; });
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }

    void cleanup() { controller_.reset(); }

    void theWindowIsTitledAboveOthersAndHasOnlyAClosingButton() {
        const QString properties = run(
            "xprop", {"-id", windowId(window()), "WM_NAME", "_NET_WM_STATE", "_MOTIF_WM_HINTS"});
        QVERIFY2(properties.contains("WM_NAME(STRING) = \"Welcome to Mirevale!\"") ||
                     properties.contains("WM_NAME(UTF8_STRING) = \"Welcome to Mirevale!\""),
                 qPrintable(properties));
        QVERIFY2(properties.contains("_NET_WM_STATE_ABOVE"), qPrintable(properties));
        // Motif hints: flags, functions, decorations. Functions: close (0x20),
        // neither minimise (0x8) nor maximise (0x10); the fixed size (below)
        // is what keeps a window manager from resizing it.
        const QRegularExpression hints(
            "_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)");
        const auto match = hints.match(properties);
        QVERIFY2(match.hasMatch(), qPrintable(properties));
        const uint functions = match.captured(2).toUInt(nullptr, 16);
        QVERIFY2(functions & 0x20, qPrintable(properties));
        QVERIFY2(!(functions & (0x1 | 0x8 | 0x10)), qPrintable(properties));
    }

    // The screen is 1280 x 800.
    void theWindowIs468By220FixedAndCentred() {
        const QString info = run("xwininfo", {"-id", windowId(window())});
        QCOMPARE(windowInfo(info, "Width"), 468);
        QCOMPARE(windowInfo(info, "Height"), 220);
        QCOMPARE(windowInfo(info, "Absolute upper-left X"), (1280 - 468) / 2);
        QCOMPARE(windowInfo(info, "Absolute upper-left Y"), (800 - 220) / 2);
        const QString sizeHints = run("xprop", {"-id", windowId(window()), "WM_NORMAL_HINTS"});
        QVERIFY2(sizeHints.contains("program specified minimum size: 468 by 220") &&
                     sizeHints.contains("program specified maximum size: 468 by 220"),
                 qPrintable(sizeHints));
    }

    void theShownWindowHasTheKeyboardFocus() {
        QTRY_COMPARE(run("xdotool", {"getwindowfocus"}).trimmed(), windowId(window()));
    }

    void anotherWindowTakingTheFocusLeavesItOpen() {
        QTRY_VERIFY(window().isActive());
        QProcess other;
        other.start("xmessage", {"-geometry", "+0+0", "another application"});
        QVERIFY(other.waitForStarted());
        const QString otherId =
            run("xdotool", {"search", "--sync", "--name", "^xmessage$"}).trimmed();
        QVERIFY2(!otherId.isEmpty() && otherId != "<failed>", qPrintable(otherId));
        run("xdotool", {"windowfocus", "--sync", otherId.section('\n', 0, 0)});
        QTRY_VERIFY(!window().isActive());

        QVERIFY(window().isVisible());
        QVERIFY(!window().isClosed());
        QCOMPARE(completions_, 0);
        QCOMPARE(terminations_, 0);
        other.kill();
        other.waitForFinished();
    }

    void aPressOnTheBackgroundMovesTheWindowAndOneOnAButtonDoesNot() {
        int moves = 0;
        window().findChild<ui::PanelDragArea*>()->setMoveStarter([&moves](QWindow&) {
            ++moves;
            return true;
        });
        QTest::mouseClick(&window(), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(moves, 1);
        // "Accept & continue", at the bottom right.
        QTest::mouseClick(&window(), Qt::LeftButton, {}, QPoint(468 - 45, 220 - 27));
        QCOMPARE(moves, 1);
        QCOMPARE(window().findChild<OnboardingViewModel*>()->state(),
                 OnboardingViewModel::State::hotkey);
    }

    void aCloseRequestWithoutTheAgreementEndsTheApplication() {
        sendCloseRequest(window());
        QTRY_COMPARE(terminations_, 1);
        QVERIFY(!window().isVisible());
        QCOMPARE(completions_, 0);
        QVERIFY(fakes_.logs->messages().endsWith("quit (reason: did not agree with EULA)"));
    }

    // Qt reaches "closed" both by the close button and by the views hiding the
    // window; whichever comes first, onboarding hands back once.
    void hidingAndACloseRequestAfterTheAgreementHandBackOnce() {
        fakes_.userDefaults->set(UserSettings::hasAgreedWithEULAKey, true);
        CloseEventCounter closeEvents(window());
        ui::HideWindowAction hide(&window());
        hide();
        QCOMPARE(completions_, 1);
        sendCloseRequest(window());
        QTRY_COMPARE(closeEvents.count, 1);
        QCOMPARE(completions_, 1);
        QCOMPARE(terminations_, 0);
        QCOMPARE(fakes_.logs->messages().count("finish onboarding"), 1);
        QVERIFY(!window().isVisible());
    }

    void acceptingAndDoneInTheViewsCloseTheWindowAndHandBack() {
        auto* model = window().findChild<OnboardingViewModel*>();
        QVERIFY(model);
        model->acceptAgreement();
        QCOMPARE(model->state(), OnboardingViewModel::State::hotkey);
        QVERIFY(window().isVisible());
        QCOMPARE(completions_, 0);
        model->next();
        QVERIFY(window().isClosed());
        QVERIFY(!window().isVisible());
        QCOMPARE(completions_, 1);
        QCOMPARE(terminations_, 0);
    }

private:
    ui::OnboardingWindow& window() {
        return static_cast<ui::OnboardingWindow&>(
            controller_->onboardingWindowController()->window());
    }

    FakeServices fakes_;
    std::unique_ptr<app::CompositionRoot> root_;
    std::unique_ptr<ui::OnboardingController> controller_;
    int completions_ = 0;
    int terminations_ = 0;
};

QTEST_MAIN(OnboardingWindowTest)
#include "OnboardingWindowTest.moc"
