// The General tab's recorder over the real X11 hot keys, on an X server of
// the test's own (a desktop world's Xvfb): a combination another X client
// holds is shown as stored, with why it does not work, and logged once;
// once the other client lets go, recording the combination again takes it.
#include "app/CompositionRoot.hpp"
#include "app/MirevaleApp.hpp"
#include "core/shortcuts/KeyboardShortcutCodec.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "platform/shortcuts/DesktopHotKeyService.hpp"
#include "testing/FakeServices.hpp"
#include "testing/window/OtherXClient.hpp"
#include "testing/window/WindowDriver.hpp"

#include <QApplication>
#include <QProcess>
#include <QtTest>
#include <xcb/xcb.h>

using namespace mirevale;

namespace {

const QString name = ShortcutName::showSearchPanel;
const KeyboardShortcut ctrlAltK{0x28, ShortcutModifiers::control | ShortcutModifiers::option};
constexpr xcb_keycode_t kKeyCode = 45;
// Alt is on Mod1 in the X server's default map.
constexpr uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

class GeneralTabShortcutTest : public QObject {
    Q_OBJECT

    testing::FakeServices fakes_;
    std::unique_ptr<app::CompositionRoot> root_;
    int fired_ = 0;

    QStringList errors() const { return fakes_.logs->messages(LogLevel::error); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        app::MirevaleApp::configure(*qApp, QStringLiteral("1.2.3"));
    }

    void aCombinationAnotherClientHoldsIsShownRefused() {
        testing::OtherXClient other;
        QVERIFY(other.grab(kKeyCode, ctrlAlt));
        const QString stored = KeyboardShortcutCodec::encode(ctrlAltK);
        fakes_.userDefaults->set(GlobalShortcuts::storageKey(name), stored);

        const auto facilities = fakes_.facilities();
        root_ = std::make_unique<app::CompositionRoot>(
            facilities, platform::desktopHotKeyService(platform::DesktopSession::fromEnvironment(),
                                                       Log::general(fakes_.logs)));
        // As at start-up: the action is attached and the combination asked for.
        root_->globalShortcuts().onKeyUp(name, nullptr, [this] { ++fired_; });
        root_->openSettings();
        ui::PreferencesWindow* window = root_->preferencesWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        testing::WindowDriver driver(*window);
        QQuickItem* problem = driver.byObjectName(QStringLiteral("shortcutProblem"));
        QQuickItem* record = driver.byObjectName(QStringLiteral("recordButton"));
        QVERIFY(problem && record);
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->property("text").toString(),
                 QStringLiteral("Ctrl+Alt+K is used by another program"));
        QCOMPARE(record->property("text").toString(), QStringLiteral("Ctrl+Alt+K"));
        QCOMPARE(errors(), QStringList{"global shortcut showSearchPanel (Ctrl+Alt+K) not "
                                       "registered: the combination is held by another program"});
        QCOMPARE(fakes_.userDefaults->object(GlobalShortcuts::storageKey(name)), QVariant(stored));
        if (const QByteArray folder = qgetenv("ARTIFACTS"); !folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            window->grabWindow().save(QString::fromLocal8Bit(folder) +
                                      QStringLiteral("/general-held-elsewhere.png"));
        }

        // The other program lets go: recording the combination again takes it.
        other.letGo(kKeyCode, ctrlAlt);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        driver.click(record);
        QTRY_VERIFY(root_->globalShortcuts().isRecording());
        QVERIFY(xdotool({"key", "ctrl+alt+k"}));
        QTRY_VERIFY(!root_->globalShortcuts().isRecording());
        QTRY_VERIFY(!problem->isVisible());
        QCOMPARE(fakes_.userDefaults->object(GlobalShortcuts::storageKey(name)), QVariant(stored));
        QVERIFY(!other.grab(kKeyCode, ctrlAlt)); // held by the program now
        QVERIFY(xdotool({"key", "ctrl+alt+k"}));
        QTRY_COMPARE(fired_, 1);
        QCOMPARE(errors().size(), 1);
        root_.reset();
    }
};

QTEST_MAIN(GeneralTabShortcutTest)
#include "GeneralTabShortcutTest.moc"
