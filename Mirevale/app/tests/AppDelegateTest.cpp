#include "app/AppDelegate.hpp"

#include "app/AppParts.hpp"
#include "app/MirevaleApp.hpp"
#include "core/logging/Log.hpp"
#include "core/settings/UserSettings.hpp"
#include "core/shortcuts/KeyboardShortcutCodec.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "testing/FakeServices.hpp"

#include <QApplication>
#include <QtTest>

using namespace mirevale;
using namespace mirevale::app;

namespace {

// Ctrl+Shift+Space in its stored form.
const KeyboardShortcut shortcut{49, 0x1000 | 0x0200};
const QString accountsItem = QStringLiteral("provider-accounts");

// A panel window that records what its controller asks of it, in the start-up's
// one list of events, and takes the focus whenever it is shown.
class RecordingPanelWindow final : public ui::PanelWindow {
public:
    explicit RecordingPanelWindow(std::shared_ptr<QStringList> events)
        : events_(std::move(events)) {}

    void setDelegate(ui::PanelWindowDelegate* delegate) override { delegate_ = delegate; }
    bool isVisible() const override { return visible_; }
    QSize size() const override { return QSize(680, 450); }
    void setPosition(QPoint) override {}
    void hide() override {
        events_->append(QStringLiteral("panel.hide"));
        visible_ = false;
        if (key_) {
            key_ = false;
            if (delegate_)
                delegate_->windowDidResignKey();
        }
    }
    void clearFocus() override {}
    void showAndFocus() override {
        events_->append(QStringLiteral("panel.showAndFocus"));
        visible_ = true;
        if (!key_) {
            key_ = true;
            if (delegate_)
                delegate_->windowDidBecomeKey();
        }
    }
    void installContent() override { events_->append(QStringLiteral("panel.installContent")); }

private:
    std::shared_ptr<QStringList> events_;
    ui::PanelWindowDelegate* delegate_ = nullptr;
    bool visible_ = false;
    bool key_ = false;
};

class NoScreens final : public ui::ScreenLocator {
public:
    std::optional<QRect> screenUnderMouse() const override { return std::nullopt; }
};

// The desktop's hot keys: records each grab and plays a key release.
class RecordingHotKeys final : public HotKeyService {
public:
    explicit RecordingHotKeys(std::shared_ptr<QStringList> events,
                              std::shared_ptr<std::function<void()>> release)
        : events_(std::move(events))
        , release_(std::move(release)) {}

    void setListener(Listener) override {}
    HotKeyState registerHotKey(const Request& request, std::function<void()> onKeyUp) override {
        events_->append(QStringLiteral("hotKey.register ") + request.shortcut.text());
        *release_ = std::move(onKeyUp);
        return HotKeyState::active();
    }
    void unregisterHotKey(Id) override {
        events_->append(QStringLiteral("hotKey.unregister"));
        *release_ = nullptr;
    }

private:
    std::shared_ptr<QStringList> events_;
    std::shared_ptr<std::function<void()>> release_;
};

// Onboarding as the application has it: hands back at once after an earlier
// agreement; otherwise "shows its window" and hands back when the test
// finishes it. The completion lives in the test, so it can outlive the delegate.
class FakeOnboarding final : public Onboarding {
public:
    FakeOnboarding(std::shared_ptr<UserSettings> settings, Logger logger,
                   std::shared_ptr<std::function<void()>> pending)
        : settings_(std::move(settings))
        , logger_(std::move(logger))
        , pending_(std::move(pending)) {}

    void start(std::function<void()> completion) override {
        if (settings_->hasAgreedWithEULA()) {
            completion();
            return;
        }
        logger_.notice("launched for the first time, load onboarding window");
        *pending_ = std::move(completion);
    }

private:
    std::shared_ptr<UserSettings> settings_;
    Logger logger_;
    std::shared_ptr<std::function<void()>> pending_;
};

// The delegate's parts over fakes. Every factory call and every facility the
// container makes lands in one list, in order.
class FakeParts final : public AppParts {
public:
    FakeParts()
        : services_(fakes.facilities()) {}

    ServiceContainer& services() override { return services_; }
    GlobalShortcuts& globalShortcuts() override {
        if (!shortcuts_) {
            shortcuts_ = std::make_unique<GlobalShortcuts>(
                services_.userDefaults.resolve(),
                std::make_unique<RecordingHotKeys>(events(), releaseShortcut),
                services_.generalLogger());
        }
        return *shortcuts_;
    }
    std::shared_ptr<ui::SearchPanelController> makeSearchPanelController() override {
        events()->append(QStringLiteral("makeSearchPanelController"));
        return std::make_shared<ui::SearchPanelController>(
            std::make_unique<RecordingPanelWindow>(events()), std::make_unique<NoScreens>(),
            services_.notificationCenter.resolve(), services_.searchLogger());
    }
    std::unique_ptr<Onboarding> makeOnboardingController() override {
        events()->append(QStringLiteral("makeOnboardingController"));
        return std::make_unique<FakeOnboarding>(services_.userSettings.resolve(),
                                                services_.onboardingLogger(), finishOnboarding);
    }
    std::unique_ptr<ui::StatusBarController>
    makeStatusBarController(std::function<void()> showSearchPanelHandle) override {
        events()->append(QStringLiteral("makeStatusBarController"));
        ui::StatusBarController::Services statusBarServices{
            .updater = services_.updaterController.resolve(),
            .urlOpener = fakes.urlOpener,
            .mainQueue = services_.mainQueue.resolve(),
            .openSettings = [events = events()] { events->append(QStringLiteral("openSettings")); },
            .terminate = [events = events()] { events->append(QStringLiteral("terminate")); },
            .logger = services_.generalLogger(),
        };
        return std::make_unique<ui::StatusBarController>(std::move(statusBarServices),
                                                         std::move(showSearchPanelHandle));
    }

    const std::shared_ptr<QStringList>& events() const { return fakes.made; }
    // The messages of the log, in order, without the tray's complaint (there
    // is no tray offscreen) and the tracing.
    QStringList messages() const {
        QStringList messages;
        for (const LogEntry& entry : fakes.logs->entries()) {
            if (entry.level != LogLevel::debug &&
                !entry.message.startsWith(QStringLiteral("system tray unavailable")))
                messages.append(entry.message);
        }
        return messages;
    }
    LogEntry entry(const QString& message) const {
        for (const LogEntry& entry : fakes.logs->entries())
            if (entry.message == message)
                return entry;
        return {};
    }
    void storeShortcut() {
        fakes.userDefaults->set(GlobalShortcuts::storageKey(ShortcutName::showSearchPanel),
                                KeyboardShortcutCodec::encode(shortcut));
    }
    void agree() { fakes.userDefaults->set(UserSettings::hasAgreedWithEULAKey, true); }
    void storeAccounts() {
        fakes.keychain->setItem(
            accountsItem, R"([{"id":"9B4A2C1E-6F0D-4E52-9E2B-7A1C3D5E8F00","provider":"github",)"
                          R"("url":"https://api.github.com","token":"t0ken","username":"octo"}])");
    }

    testing::FakeServices fakes;
    std::shared_ptr<std::function<void()>> finishOnboarding =
        std::make_shared<std::function<void()>>();
    std::shared_ptr<std::function<void()>> releaseShortcut =
        std::make_shared<std::function<void()>>();

private:
    ServiceContainer services_;
    std::unique_ptr<GlobalShortcuts> shortcuts_;
};

// Runs the application's first event-loop turn.
void runFirstTurn() {
    QCoreApplication::processEvents();
}

} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { MirevaleApp::configure(*qApp, QStringLiteral("1.2.3")); }

    // The stores first, then the panel's controller, onboarding and the tray,
    // whose construction starts the updater; the application value resolves
    // the same account store after the delegate.
    void theDelegateBuildsItsPartsInOrder() {
        FakeParts parts;
        MirevaleApp application(parts, {QStringLiteral("mirevale")});
        QCOMPARE(*parts.events(),
                 QStringList({"userDefaults", "keychainWrapper", "makeSearchPanelController",
                              "notificationCenter", "makeOnboardingController",
                              "makeStatusBarController", "updater", "mainQueue"}));
        QCOMPARE(parts.fakes.updaters->size(), 1);
        QCOMPARE(parts.fakes.updaters->first()->starts.load(), 1);
        const AppDelegate& delegate = application.appDelegate();
        QCOMPARE(delegate.accountStore(), parts.services().accountStore.resolve());
        QCOMPARE(application.accountStore(), delegate.accountStore());
        QCOMPARE(delegate.userDefaults(), parts.services().userDefaults.resolve());
        QCOMPARE(delegate.accountStorage(), parts.services().accountStorage.resolve());
        // Nothing is read before launching has finished.
        QVERIFY(parts.fakes.keychain->calls().isEmpty());
        QVERIFY(delegate.accountStore()->accounts().isEmpty());
    }

    // Once, in the first turn of the event loop, never inside construction.
    void launchingFinishesOnceInTheFirstTurn() {
        FakeParts parts;
        parts.agree();
        MirevaleApp application(parts, {QStringLiteral("mirevale")});
        QVERIFY(!parts.messages().contains("load controllers..."));
        runFirstTurn();
        QCOMPARE(parts.messages().count("load controllers..."), 1);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(parts.messages().count("load controllers..."), 1);
        QCOMPARE(parts.messages().count("app finished loading."), 1);
    }

    // After an earlier agreement: the accounts are read and the panel's
    // content installed inside the launch, and the shortcut is attached after that.
    void anAgreedLaunch() {
        FakeParts parts;
        parts.agree();
        parts.storeShortcut();
        parts.storeAccounts();
        MirevaleApp application(parts, {QStringLiteral("mirevale")});
        parts.events()->clear();
        runFirstTurn();
        QCOMPARE(parts.messages(), QStringList({"load controllers...", "load accounts",
                                                "load main view", "app finished loading."}));
        QCOMPARE(parts.entry("load controllers...").category, QStringLiteral("general"));
        QCOMPARE(parts.entry("load controllers...").level, LogLevel::notice);
        QCOMPARE(parts.entry("load accounts").category, QStringLiteral("accounts"));
        QCOMPARE(parts.entry("load main view").category, QStringLiteral("search"));
        QCOMPARE(parts.entry("app finished loading.").category, QStringLiteral("general"));
        QCOMPARE(parts.entry("app finished loading.").level, LogLevel::notice);
        QCOMPARE(*parts.events(),
                 QStringList({"panel.installContent", "hotKey.register " + shortcut.text()}));
        QCOMPARE(application.accountStore()->accounts().size(), 1);
        QCOMPARE(parts.fakes.keychain->calls(), QStringList{"get " + accountsItem});

        // The shortcut's release toggles the panel.
        parts.events()->clear();
        QVERIFY(*parts.releaseShortcut);
        (*parts.releaseShortcut)();
        QVERIFY(application.appDelegate().searchPanelController().isShowing());
        (*parts.releaseShortcut)();
        QVERIFY(!application.appDelegate().searchPanelController().isShowing());
        // The toggle's order-out, then the hiding bookkeeping's own.
        QCOMPARE(*parts.events(), QStringList({"panel.showAndFocus", "panel.hide", "panel.hide"}));
    }

    // A first launch: onboarding shows and start-up finishes without waiting
    // for it; the shortcut and the menu's "Search" show an empty panel; the
    // accounts and the content come when onboarding hands back.
    void aFirstLaunch() {
        FakeParts parts;
        parts.storeShortcut();
        parts.storeAccounts();
        MirevaleApp application(parts, {QStringLiteral("mirevale")});
        parts.events()->clear();
        runFirstTurn();
        QCOMPARE(parts.messages(),
                 QStringList({"load controllers...",
                              "launched for the first time, load onboarding window",
                              "app finished loading."}));
        QCOMPARE(*parts.events(), QStringList({"hotKey.register " + shortcut.text()}));
        QVERIFY(parts.fakes.keychain->calls().isEmpty());

        AppDelegate& delegate = application.appDelegate();
        (*parts.releaseShortcut)();
        QVERIFY(delegate.searchPanelController().isShowing());
        (*parts.releaseShortcut)();
        QVERIFY(!delegate.searchPanelController().isShowing());
        delegate.statusBarController().showSearchPanel();
        QVERIFY(delegate.searchPanelController().isShowing());
        delegate.statusBarController().showSearchPanel(); // showing: nothing
        QVERIFY(delegate.searchPanelController().isShowing());
        QVERIFY(!parts.events()->contains("panel.installContent"));
        QCOMPARE(parts.events()->count("panel.showAndFocus"), 2);

        parts.fakes.logs->clear();
        (*parts.finishOnboarding)();
        QCOMPARE(parts.messages(), QStringList({"load accounts", "load main view"}));
        QCOMPARE(parts.events()->count("panel.installContent"), 1);
        QCOMPARE(application.accountStore()->accounts().size(), 1);
    }

    void theResetArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("resets");
        const QString program = QStringLiteral("/usr/bin/mirevale");
        QTest::newRow("-reset-data") << QStringList{program, "-reset-data"} << true;
        QTest::newRow("among others") << QStringList{program, "-v", "-reset-data", "x"} << true;
        QTest::newRow("none") << QStringList{program} << false;
        QTest::newRow("-reset-data1") << QStringList{program, "-reset-data1"} << false;
        QTest::newRow("--reset-data") << QStringList{program, "--reset-data"} << false;
        QTest::newRow("reset-data") << QStringList{program, "reset-data"} << false;
        QTest::newRow("-reset-data=1") << QStringList{program, "-reset-data=1"} << false;
        QTest::newRow("with a space") << QStringList{program, "-reset-data "} << false;
        QTest::newRow("-Reset-Data") << QStringList{program, "-Reset-Data"} << false;
        QTest::newRow("-reset") << QStringList{program, "-reset", "data"} << false;
    }

    // "-reset-data" alone resets: the user defaults (with the agreement, the
    // pins and the shortcut) and the accounts' keychain item; onboarding runs again.
    void theResetArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, resets);
        QCOMPARE(AppDelegate::shouldResetData(arguments), resets);

        FakeParts parts;
        parts.agree();
        parts.storeShortcut();
        parts.storeAccounts();
        parts.fakes.userDefaults->set(QStringLiteral("pinnedResults.repository"),
                                      QStringList{"aWQ="});
        MirevaleApp application(parts, arguments);
        runFirstTurn();
        if (!resets) {
            QCOMPARE(parts.fakes.userDefaults->allKeys().size(), 3);
            QVERIFY(parts.fakes.keychain->item(accountsItem).has_value());
            QVERIFY(!parts.messages().contains("reset app state."));
            QCOMPARE(application.accountStore()->accounts().size(), 1);
            return;
        }
        QCOMPARE(parts.messages(),
                 QStringList({"load controllers...", "reset app state.",
                              "global shortcut showSearchPanel reset",
                              "launched for the first time, load onboarding window",
                              "app finished loading."}));
        QCOMPARE(parts.fakes.userDefaults->allKeys(), QStringList());
        QVERIFY(!parts.fakes.keychain->item(accountsItem).has_value());
        QCOMPARE(parts.fakes.keychain->calls(), QStringList{"delete " + accountsItem});
        QVERIFY(!parts.globalShortcuts().isStored(ShortcutName::showSearchPanel));
        QVERIFY(!parts.events()->contains("hotKey.register " + shortcut.text()));
        QVERIFY(application.accountStore()->accounts().isEmpty());
    }

    // The keychain refuses the removal: nothing is said and start-up goes on.
    void aFailingKeychainRemovalStillFinishesStartUp() {
        FakeParts parts;
        parts.storeAccounts();
        parts.fakes.keychain->scriptStatus(testing::InMemoryKeychain::Operation::remove, -25293,
                                           QStringLiteral("denied"));
        MirevaleApp application(parts, {QStringLiteral("mirevale"), QStringLiteral("-reset-data")});
        runFirstTurn();
        QCOMPARE(parts.fakes.keychain->calls(), QStringList{"delete " + accountsItem});
        QVERIFY(parts.fakes.keychain->item(accountsItem).has_value());
        QCOMPARE(parts.messages(),
                 QStringList({"load controllers...", "reset app state.",
                              "global shortcut showSearchPanel reset",
                              "launched for the first time, load onboarding window",
                              "app finished loading."}));
        for (const LogEntry& entry : parts.fakes.logs->entries()) {
            if (entry.level == LogLevel::error)
                QVERIFY2(entry.message.startsWith("system tray unavailable"),
                         qPrintable(entry.message));
        }
    }

    // The completion and the shortcut's action hold the delegate weakly.
    void closuresDoNothingOnceTheDelegateIsGone() {
        FakeParts parts;
        parts.storeShortcut();
        auto application = std::make_unique<MirevaleApp>(parts, QStringList{"mirevale"});
        runFirstTurn();
        QVERIFY(*parts.finishOnboarding);
        application.reset();
        QCoreApplication::processEvents(); // the shortcut facility drops the action
        parts.fakes.logs->clear();
        (*parts.finishOnboarding)();
        QVERIFY(parts.messages().isEmpty());
        QVERIFY(!*parts.releaseShortcut); // the hot key was given back
    }

    // Quitting logs the one line and touches nothing else.
    void quittingLogsTerminating() {
        FakeParts parts;
        parts.agree();
        MirevaleApp application(parts, {QStringLiteral("mirevale")});
        QTimer::singleShot(0, [] { MirevaleApp::terminate(); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(parts.messages().last(), QStringLiteral("terminating the app..."));
        QCOMPARE(parts.messages().count("terminating the app..."), 1);
        QCOMPARE(parts.messages().count("load controllers..."), 1);
        QCOMPARE(parts.entry("terminating the app...").level, LogLevel::notice);
        QCOMPARE(parts.entry("terminating the app...").category, QStringLiteral("general"));
        QCOMPARE(parts.fakes.userDefaults->allKeys(), QStringList{"hasAgreedWithEULA"});
    }

    void theApplicationIsNamedAndOutlivesItsWindows() {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Mirevale"));
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.2.3"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("app.mirevale.Mirevale"));
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QVERIFY(!QApplication::windowIcon().isNull());
    }
};

QTEST_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
