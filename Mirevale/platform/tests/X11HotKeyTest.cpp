// The global shortcut against a real X server, in a desktop world of its own
// (testing/world/desktop-world.sh), driven by xdotool. Waits are for events, never
// for time; a marker hot key that fires last shows that every earlier key
// event has been handled. The hot keys share Qt's connection, which they put
// in detectable auto-repeat; one case turns it off for the service's other way.
#include "core/logging/Log.hpp"
#include "core/shortcuts/GlobalShortcuts.hpp"
#include "core/shortcuts/KeyboardShortcutCodec.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "platform/shortcuts/DesktopHotKeyService.hpp"
#include "platform/shortcuts/X11HotKeyService.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/window/OtherXClient.hpp"
#include "viewmodels/shared/ShortcutRecorderModel.hpp"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include <cstdlib>
#include <xcb/xcb.h>

// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

using namespace mirevale;

namespace {

const QString name = ShortcutName::showSearchPanel;
const QString key = QStringLiteral("KeyboardShortcuts_showSearchPanel");
constexpr int command = ShortcutModifiers::command;
constexpr int shift = ShortcutModifiers::shift;
constexpr int option = ShortcutModifiers::option;
constexpr int control = ShortcutModifiers::control;
const KeyboardShortcut ctrlShiftSpace{49, control | shift};
// Not Ctrl+Alt+F12: X keeps Ctrl+Alt with a function key for switching terminals.
const KeyboardShortcut marker{0x6F, control | shift}; // Ctrl+Shift+F12
constexpr xcb_keycode_t spaceKeyCode = 65;

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Sees every key event before the hot keys do, and lets it pass.
class KeyEventCounter final : public QAbstractNativeEventFilter {
public:
    void watch(xcb_keycode_t keyCode) {
        keyCode_ = keyCode;
        presses = releases = 0;
        lastPressState = 0;
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_key_press_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if ((type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) || event->detail != keyCode_)
            return false;
        if (type == XCB_KEY_PRESS) {
            ++presses;
            lastPressState = event->state;
        } else {
            ++releases;
        }
        return false;
    }

    int presses = 0;
    int releases = 0;
    uint16_t lastPressState = 0;

private:
    xcb_keycode_t keyCode_ = 0;
};

// A window of the application's own, as the panel is.
class PlainWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
    }
};

// A focused window whose key presses go to a shortcut recorder, as the
// recorder control's will.
class RecorderWindow final : public QRasterWindow {
public:
    explicit RecorderWindow(ShortcutRecorderModel* recorder)
        : recorder_(recorder) {}
    QList<quint32> scanCodes;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        scanCodes.append(event->nativeScanCode());
        recorder_->handleKeyPress(event->key(), event->nativeScanCode(),
                                  event->modifiers().toInt());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
    }

private:
    ShortcutRecorderModel* recorder_;
};

} // namespace

class X11HotKeyTest : public QObject {
    Q_OBJECT

    std::shared_ptr<testing::InMemoryUserDefaults> defaults_ =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<testing::CapturingLogSink> log_ = std::make_shared<testing::CapturingLogSink>();
    std::unique_ptr<GlobalShortcuts> shortcuts_;
    std::unique_ptr<platform::X11HotKeyService> markerKeys_;
    KeyEventCounter counter_;
    xcb_connection_t* connection_ = nullptr;
    int fired_ = 0;
    int markers_ = 0;
    bool firedOnMainThread_ = true;

    // Every key event sent before this has been handled once it returns true.
    bool settle() {
        const int before = markers_;
        return xdotool({"key", "ctrl+shift+F12"}) &&
               QTest::qWaitFor([&] { return markers_ == before + 1; }, 10000);
    }

    uint16_t modifierState() const {
        const std::unique_ptr<xcb_query_pointer_reply_t, FreeDeleter> pointer(
            xcb_query_pointer_reply(
                connection_,
                xcb_query_pointer(connection_,
                                  xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root),
                nullptr));
        return pointer ? pointer->mask : 0;
    }

    bool setAutoRepeat(bool on) {
        const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode);
        const std::unique_ptr<xcb_get_keyboard_control_reply_t, FreeDeleter> control(
            xcb_get_keyboard_control_reply(connection_, xcb_get_keyboard_control(connection_),
                                           nullptr));
        return control && bool(control->global_auto_repeat) == on;
    }

    // The server's detectable auto-repeat for the connection; what it is now.
    bool setDetectableAutoRepeat(bool on) {
        constexpr uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        const std::unique_ptr<xcb_xkb_per_client_flags_reply_t, FreeDeleter> flags(
            xcb_xkb_per_client_flags_reply(
                connection_,
                xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, detectable,
                                         on ? detectable : 0, 0, 0, 0),
                nullptr));
        return flags && bool(flags->value & detectable) == on;
    }

    bool showActive(QWindow& window) {
        window.resize(240, 80);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.requestActivate();
        return QTest::qWaitForWindowActive(&window);
    }

    QStringList errors() const { return log_->messages(LogLevel::error); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(),
                 "xdotool is missing (scripts/setup.sh installs it)");
        connection_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();

        shortcuts_ = std::make_unique<GlobalShortcuts>(
            defaults_,
            platform::desktopHotKeyService(platform::DesktopSession::fromEnvironment(),
                                           Log::general(log_)),
            Log::general(log_));
        QVERIFY(shortcuts_->hasHotKeys());
        shortcuts_->onKeyUp(name, nullptr, [this] {
            ++fired_;
            firedOnMainThread_ = firedOnMainThread_ && QThread::currentThread() == qApp->thread();
        });

        markerKeys_ = platform::X11HotKeyService::create(Log::general(log_));
        QVERIFY(markerKeys_);
        QCOMPARE(markerKeys_->registerHotKey({1, QStringLiteral("marker"), {}, marker},
                                             [this] { ++markers_; }),
                 HotKeyState::active());
        QVERIFY(settle());

        // Installed last, so it sees each event first.
        qApp->installNativeEventFilter(&counter_);
    }

    void init() {
        shortcuts_->reset({name});
        fired_ = 0;
        counter_.watch(spaceKeyCode);
        log_->clear();
        QVERIFY(setAutoRepeat(true));
    }

    void cleanup() {
        const auto masks = markerKeys_->modifierMasks();
        const uint16_t state = modifierState();
        if (state & XCB_MOD_MASK_LOCK)
            xdotool({"key", "Caps_Lock"});
        if (state & masks.numLock)
            xdotool({"key", "Num_Lock"});
        xdotool({"keyup", "ctrl+shift+alt+super+space"});
        setAutoRepeat(true);
        setDetectableAutoRepeat(true);
    }

    void firesOnceOnRelease() {
        QVERIFY(shortcuts_->setShortcut(name, ctrlShiftSpace));
        QVERIFY(xdotool({"keydown", "ctrl+shift+space"}));
        QTRY_VERIFY(counter_.presses >= 1);
        QCoreApplication::processEvents();
        QCOMPARE(fired_, 0); // not on the press

        QVERIFY(xdotool({"keyup", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 1);
        QVERIFY(settle());
        QCOMPARE(fired_, 1);
        QVERIFY(firedOnMainThread_);
        QVERIFY(errors().isEmpty());
    }

    void firesForKeysAcrossTheTable_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("keys");
        QTest::newRow("Super+Shift+R") << 15 << (command | shift) << "super+shift+r";
        QTest::newRow("Alt+F5") << 0x60 << option << "alt+F5";
        QTest::newRow("Ctrl+Alt+Left") << 0x7B << (control | option) << "ctrl+alt+Left";
        QTest::newRow("Ctrl+PgDown") << 0x79 << control << "ctrl+Next";
        QTest::newRow("Ctrl+Shift+Del") << 0x75 << (control | shift) << "ctrl+shift+Delete";
        QTest::newRow("Ctrl+Alt+/") << 0x2C << (control | option) << "ctrl+alt+slash";
        QTest::newRow("Super+1") << 0x12 << command << "super+1";
    }
    void firesForKeysAcrossTheTable() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, keys);
        QVERIFY(shortcuts_->setShortcut(name, {keyCode, modifiers}));
        QVERIFY(xdotool({"key", keys}));
        QTRY_COMPARE(fired_, 1);
        QVERIFY(settle());
        QCOMPARE(fired_, 1);
    }

    void firesWithNumLockAndCapsLockOn() {
        const uint16_t numLock = markerKeys_->modifierMasks().numLock;
        QVERIFY(shortcuts_->setShortcut(name, ctrlShiftSpace));

        QVERIFY(xdotool({"key", "Num_Lock"}));
        QVERIFY(xdotool({"key", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 1);
        QVERIFY(counter_.lastPressState & numLock);

        QVERIFY(xdotool({"key", "Caps_Lock"}));
        QVERIFY(xdotool({"key", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 2);
        QVERIFY(counter_.lastPressState & numLock);
        QVERIFY(counter_.lastPressState & XCB_MOD_MASK_LOCK);

        QVERIFY(xdotool({"key", "Num_Lock"}));
        QVERIFY(xdotool({"key", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 3);
        QVERIFY(!(counter_.lastPressState & numLock));
        QVERIFY(counter_.lastPressState & XCB_MOD_MASK_LOCK);
        QVERIFY(settle());
        QCOMPARE(fired_, 3);
    }

    void holdingTheKeysFiresOnce_data() {
        QTest::addColumn<bool>("autoRepeat");
        QTest::newRow("auto-repeat off") << false;
        QTest::newRow("auto-repeat on") << true;
    }
    void holdingTheKeysFiresOnce() {
        QFETCH(bool, autoRepeat);
        QVERIFY(setAutoRepeat(autoRepeat));
        QVERIFY(shortcuts_->setShortcut(name, ctrlShiftSpace));

        QVERIFY(xdotool({"keydown", "ctrl+shift+space"}));
        if (autoRepeat) {
            // With detectable auto-repeat X repeats the key as presses alone,
            // with no release until it is let go.
            QTRY_VERIFY_WITH_TIMEOUT(counter_.presses >= 5, 20000);
        } else {
            QTRY_VERIFY(counter_.presses >= 1);
            QVERIFY(settle()); // held while the marker goes by
        }
        QCoreApplication::processEvents();
        QCOMPARE(counter_.releases, 0);
        QCOMPARE(fired_, 0);

        QVERIFY(xdotool({"keyup", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 1);
        QVERIFY(settle());
        QCOMPARE(fired_, 1);
    }

    // A server without detectable auto-repeat sends a release with each
    // repeated press; those releases are told from the key's letting go.
    void holdingTheKeysFiresOnceWithoutDetectableAutoRepeat() {
        QVERIFY(setAutoRepeat(true));
        QVERIFY(setDetectableAutoRepeat(false));
        const auto keys = platform::X11HotKeyService::create(
            Log::general(log_), platform::X11HotKeyService::Repeats::toldByKeyState);
        QCOMPARE(keys->registerHotKey({2, name, {}, ctrlShiftSpace}, [this] { ++fired_; }),
                 HotKeyState::active());
        // The counter sees each event before this service too.
        qApp->removeNativeEventFilter(&counter_);
        qApp->installNativeEventFilter(&counter_);

        QVERIFY(xdotool({"keydown", "ctrl+shift+space"}));
        QTRY_VERIFY_WITH_TIMEOUT(counter_.presses >= 5, 20000);
        QVERIFY(counter_.releases >= 4); // release and press pairs
        QCoreApplication::processEvents();
        QCOMPARE(fired_, 0);

        QVERIFY(xdotool({"keyup", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 1);
        QVERIFY(settle());
        QCOMPARE(fired_, 1);
        QVERIFY(errors().isEmpty());
    }

    // X tells the focused window it lost the focus to the grab while the
    // shortcut is down, though the focus stays; Qt would take it for a real
    // loss after 100 ms. A window the focus really leaves is told so.
    void aHeldShortcutLeavesTheFocusedWindowActive() {
        QVERIFY(shortcuts_->setShortcut(name, ctrlShiftSpace));
        PlainWindow window;
        QVERIFY(showActive(window));

        QVERIFY(xdotool({"keydown", "ctrl+shift+space"}));
        QTRY_VERIFY_WITH_TIMEOUT(counter_.presses >= 5, 20000); // held past Qt's 100 ms
        QVERIFY(settle());
        QVERIFY(window.isActive());
        QVERIFY(xdotool({"keyup", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 1);
        QVERIFY(settle());
        QVERIFY(window.isActive());

        // Another window takes the focus while the shortcut is down.
        PlainWindow other;
        other.setPosition(300, 300);
        QVERIFY(showActive(other));
        QVERIFY(showActive(window));
        QVERIFY(xdotool({"keydown", "ctrl+shift+space"}));
        QTRY_VERIFY(counter_.presses >= 7);
        QVERIFY(xdotool({"windowfocus", "--sync", QString::number(other.winId())}));
        QTRY_VERIFY(other.isActive());
        QVERIFY(!window.isActive());
        QVERIFY(xdotool({"keyup", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 2);
    }

    void clearingDropsTheGrab() {
        QVERIFY(shortcuts_->setShortcut(name, ctrlShiftSpace));
        QVERIFY(xdotool({"key", "ctrl+shift+space"}));
        QTRY_COMPARE(fired_, 1);

        shortcuts_->clear(name);
        QVERIFY(xdotool({"key", "ctrl+shift+space"}));
        QVERIFY(settle());
        QCOMPARE(fired_, 1);
        QCOMPARE(counter_.presses, 1); // the second press no longer came here

        // The server holds no grab of ours on it any more.
        testing::OtherXClient other;
        QVERIFY(other.isConnected());
        QVERIFY(other.grab(spaceKeyCode, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    }

    void aCombinationAnotherProgramHoldsIsReported() {
        const KeyboardShortcut ctrlAltK{0x28, control | option};
        constexpr xcb_keycode_t kKeyCode = 45;
        const uint16_t alt = markerKeys_->modifierMasks().alt;
        testing::OtherXClient other;
        QVERIFY(other.isConnected());
        QVERIFY(other.grab(kKeyCode, XCB_MOD_MASK_CONTROL | alt));

        QVERIFY(shortcuts_->setShortcut(name, ctrlAltK));
        QCOMPARE(errors(), QStringList{"global shortcut showSearchPanel (Ctrl+Alt+K) not "
                                       "registered: the combination is held by another program"});
        QCOMPARE(defaults_->object(key), QVariant(KeyboardShortcutCodec::encode(ctrlAltK)));
        QVERIFY(xdotool({"key", "ctrl+alt+k"}));
        QVERIFY(settle());
        QCOMPARE(fired_, 0);

        // Once the other program lets go, the next change takes the key.
        other.letGo(kKeyCode, XCB_MOD_MASK_CONTROL | alt);
        shortcuts_->beginRecording();
        shortcuts_->endRecording();
        QVERIFY(xdotool({"key", "ctrl+alt+k"}));
        QTRY_COMPARE(fired_, 1);
    }

    void recordingTakesTheGrabbedCombinationInsteadOfFiring() {
        QVERIFY(shortcuts_->setShortcut(name, ctrlShiftSpace));
        ShortcutRecorderModel recorder(shortcuts_.get(), name);
        RecorderWindow window(&recorder);
        window.resize(240, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QSignalSpy changed(shortcuts_.get(), &GlobalShortcuts::shortcutChanged);
        recorder.startRecording();
        QVERIFY(xdotool({"key", "ctrl+shift+space"}));
        QTRY_VERIFY(!recorder.isRecording());
        QCOMPARE(window.scanCodes.last(), quint32(spaceKeyCode));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(shortcuts_->shortcut(name), std::optional(ctrlShiftSpace));
        QVERIFY(settle());
        QCOMPARE(fired_, 0);

        // A new combination is the hot key at once; the old one is free.
        recorder.startRecording();
        QVERIFY(xdotool({"key", "ctrl+alt+p"}));
        QTRY_VERIFY(!recorder.isRecording());
        QCOMPARE(recorder.shortcutText(), QStringLiteral("Ctrl+Alt+P"));
        QVERIFY(xdotool({"key", "ctrl+alt+p"}));
        QTRY_COMPARE(fired_, 1);
        QVERIFY(xdotool({"key", "ctrl+shift+space"}));
        QVERIFY(settle());
        QCOMPARE(fired_, 1);
    }
};

QTEST_MAIN(X11HotKeyTest)
#include "X11HotKeyTest.moc"
