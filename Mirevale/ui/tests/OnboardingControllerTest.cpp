#include "ui/onboarding/OnboardingController.hpp"

#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryUserDefaults.hpp"

#include <QtTest>

using namespace mirevale;
using namespace mirevale::ui;

namespace {

// A window that only records what is done to it, and plays the window
// system's side: hiding reports the loss of the focus, closing tells the
// delegate first and then hides.
class FakeWindow final : public ClosableWindow {
public:
    explicit FakeWindow(QStringList& calls)
        : calls_(calls) {}

    void setDelegate(ClosableWindowDelegate* delegate) override { delegate_ = delegate; }
    bool isVisible() const override { return visible_; }
    void closeWindow() override {
        calls_.append(QStringLiteral("close"));
        if (closed_)
            return;
        closed_ = true;
        if (delegate_)
            delegate_->windowWillClose();
        hide();
    }
    void center() override { calls_.append(QStringLiteral("center")); }
    void showAndFocus() override {
        calls_.append(QStringLiteral("show"));
        visible_ = true;
    }
    void installContent() override { calls_.append(QStringLiteral("content")); }

    // What the views' window-hiding action does.
    void hide() {
        if (!visible_)
            return;
        visible_ = false;
        if (delegate_)
            delegate_->windowDidResignKey();
    }
    // The user clicked another window.
    void loseFocus() {
        if (delegate_)
            delegate_->windowDidResignKey();
    }

private:
    QStringList& calls_;
    ClosableWindowDelegate* delegate_ = nullptr;
    bool visible_ = false;
    bool closed_ = false;
};

struct Fixture {
    std::shared_ptr<testing::InMemoryUserDefaults> defaults =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<UserSettings> settings = std::make_shared<UserSettings>(defaults);
    std::shared_ptr<testing::CapturingLogSink> log = std::make_shared<testing::CapturingLogSink>();
    QStringList calls;
    FakeWindow* window = nullptr;
    int windowsMade = 0;
    int completions = 0;
    int terminations = 0;
    OnboardingController controller{settings,
                                    [this] {
                                        ++windowsMade;
                                        auto made = std::make_unique<FakeWindow>(calls);
                                        window = made.get();
                                        return made;
                                    },
                                    [this] { ++terminations; }, Log::onboarding(log)};

    void start() {
        controller.start([this] { ++completions; });
    }
    QList<LogEntry> logged() const { return log->entries(); }
};

LogEntry onboardingEntry(LogLevel level, const char* message) {
    return {Log::subsystem(), QStringLiteral("onboarding"), level, QString::fromUtf8(message)};
}

const LogEntry launched =
    onboardingEntry(LogLevel::notice, "launched for the first time, load onboarding window");
const LogEntry finished = onboardingEntry(LogLevel::notice, "finish onboarding");
const LogEntry quit = onboardingEntry(LogLevel::info, "quit (reason: did not agree with EULA)");

// The ways the window can end: its close button, the views hiding it, or both,
// in either order (Qt may report a close after the hiding that caused it).
enum class ClosePath { closeButton, hiding, hidingThenCloseButton, closeButtonThenHiding };

void close(FakeWindow& window, ClosePath path) {
    switch (path) {
    case ClosePath::closeButton:
        window.closeWindow();
        break;
    case ClosePath::hiding:
        window.hide();
        break;
    case ClosePath::hidingThenCloseButton:
        window.hide();
        window.closeWindow();
        break;
    case ClosePath::closeButtonThenHiding:
        window.closeWindow();
        window.hide();
        break;
    }
}

void addClosePaths() {
    QTest::addColumn<ClosePath>("path");
    QTest::newRow("close button") << ClosePath::closeButton;
    QTest::newRow("hiding") << ClosePath::hiding;
    QTest::newRow("hiding, then close button") << ClosePath::hidingThenCloseButton;
    QTest::newRow("close button, then hiding") << ClosePath::closeButtonThenHiding;
}

} // namespace

Q_DECLARE_METATYPE(ClosePath)

class OnboardingControllerTest : public QObject {
    Q_OBJECT

private slots:
    void anEarlierAgreementHandsBackAtOnceWithoutAWindow() {
        Fixture f;
        f.settings->setHasAgreedWithEULA(true);
        f.start();
        QCOMPARE(f.completions, 1);
        QCOMPARE(f.windowsMade, 0);
        QVERIFY(f.controller.onboardingWindowController() == nullptr);
        QVERIFY(f.logged().isEmpty());
        QCOMPARE(f.terminations, 0);
    }

    void aFirstLaunchShowsTheWindowCentredAndWaits() {
        Fixture f;
        f.start();
        QCOMPARE(f.windowsMade, 1);
        QCOMPARE(f.calls, (QStringList{"content", "center", "show"}));
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.logged(), QList<LogEntry>{launched});
        QCOMPARE(f.completions, 0);
        QCOMPARE(f.terminations, 0);
    }

    void closingAfterTheAgreementHandsBackOnce_data() { addClosePaths(); }

    void closingAfterTheAgreementHandsBackOnce() {
        QFETCH(ClosePath, path);
        Fixture f;
        f.start();
        f.settings->setHasAgreedWithEULA(true);
        close(*f.window, path);
        QCOMPARE(f.completions, 1);
        QCOMPARE(f.terminations, 0);
        QCOMPARE(f.logged(), (QList<LogEntry>{launched, finished}));
        QVERIFY(!f.window->isVisible());
        // The window and its controller are kept.
        QVERIFY(f.controller.onboardingWindowController() != nullptr);
        QCOMPARE(&f.controller.onboardingWindowController()->window(),
                 static_cast<ClosableWindow*>(f.window));
    }

    void closingWithoutTheAgreementQuits_data() { addClosePaths(); }

    void closingWithoutTheAgreementQuits() {
        QFETCH(ClosePath, path);
        Fixture f;
        f.start();
        close(*f.window, path);
        QCOMPARE(f.terminations, 1);
        QCOMPARE(f.completions, 0);
        QCOMPARE(f.logged(), (QList<LogEntry>{launched, quit}));
        QVERIFY(!f.settings->hasAgreedWithEULA());
        QVERIFY(!f.defaults->object(UserSettings::hasAgreedWithEULAKey).isValid());
    }

    void losingTheFocusWhileShownKeepsTheWindowOpen() {
        Fixture f;
        f.start();
        f.window->loseFocus();
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.calls.contains("close"));
        QCOMPARE(f.completions, 0);
        QCOMPARE(f.terminations, 0);
        // It still ends the usual way afterwards.
        f.settings->setHasAgreedWithEULA(true);
        f.window->hide();
        QCOMPARE(f.completions, 1);
    }

    void aWindowHiddenByItsViewsIsClosed() {
        Fixture f;
        f.start();
        f.settings->setHasAgreedWithEULA(true);
        f.window->hide();
        QCOMPARE(f.calls.count("close"), 1);
        QCOMPARE(f.completions, 1);
    }
};

QTEST_GUILESS_MAIN(OnboardingControllerTest)
#include "OnboardingControllerTest.moc"
