#include "viewmodels/shared/ShortcutRecorderModel.hpp"

#include "core/logging/Log.hpp"
#include "core/shortcuts/KeyboardShortcutCodec.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeHotKeys.hpp"
#include "testing/InMemoryUserDefaults.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;

namespace {

const QString name = ShortcutName::showSearchPanel;
const QString key = QStringLiteral("KeyboardShortcuts_showSearchPanel");
constexpr int ctrl = Qt::ControlModifier;
constexpr int shift = Qt::ShiftModifier;
constexpr int alt = Qt::AltModifier;
constexpr int super = Qt::MetaModifier;
// X11 key codes under the evdev rules.
constexpr quint32 spaceCode = 65, aCode = 38, escapeCode = 9, controlCode = 37;

struct Fixture {
    std::shared_ptr<testing::InMemoryUserDefaults> defaults =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<testing::FakeHotKeys> hotKeys = testing::FakeHotKeys::make();
    GlobalShortcuts shortcuts{defaults, hotKeys->service(),
                              Log::general(std::make_shared<testing::CapturingLogSink>())};
    ShortcutRecorderModel recorder{&shortcuts, name};

    std::optional<KeyboardShortcut> stored() const { return shortcuts.shortcut(name); }
};

} // namespace

class ShortcutRecorderModelTest : public QObject {
    Q_OBJECT

private slots:
    void recordsTheNextPressWithAModifier() {
        Fixture f;
        QSignalSpy recording(&f.recorder, &ShortcutRecorderModel::recordingChanged);
        QSignalSpy shown(&f.recorder, &ShortcutRecorderModel::shortcutChanged);
        QCOMPARE(f.recorder.shortcutText(), QString());
        QVERIFY(!f.recorder.hasShortcut());

        f.recorder.startRecording();
        QVERIFY(f.recorder.isRecording());
        QVERIFY(f.shortcuts.isRecording());
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_Space, spaceCode, ctrl | shift));

        QVERIFY(!f.recorder.isRecording());
        QVERIFY(!f.shortcuts.isRecording());
        QCOMPARE(recording.size(), 2);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(f.defaults->object(key),
                 QVariant(QStringLiteral(R"({"carbonKeyCode":49,"carbonModifiers":4608})")));
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("Ctrl+Shift+Space"));
        QVERIFY(f.recorder.hasShortcut());
    }

    void thePositionComesFromTheScanCodeOrElseFromQtsKey_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // A French layout reports Q on the key where US keyboards have A.
        QTest::newRow("scan code wins") << int(Qt::Key_Q) << aCode << ctrl << "Ctrl+A";
        QTest::newRow("no scan code")
            << int(Qt::Key_P) << quint32(0) << (super | shift) << "Shift+Super+P";
        QTest::newRow("shifted digit")
            << int(Qt::Key_Exclam) << quint32(0) << (ctrl | shift) << "Ctrl+Shift+1";
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << quint32(0) << (alt | shift)
                                 << "Alt+Shift+Tab";
        QTest::newRow("function key") << int(Qt::Key_F5) << quint32(71) << alt << "Alt+F5";
        QTest::newRow("Shift with Ctrl")
            << int(Qt::Key_A) << aCode << (shift | ctrl) << "Ctrl+Shift+A";
    }
    void thePositionComesFromTheScanCodeOrElseFromQtsKey() {
        QFETCH(int, qtKey);
        QFETCH(quint32, scanCode);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        Fixture f;
        f.recorder.startRecording();
        QVERIFY(f.recorder.handleKeyPress(qtKey, scanCode, modifiers));
        QCOMPARE(f.recorder.shortcutText(), text);
    }

    void escapeCancels() {
        Fixture f;
        f.shortcuts.setShortcut(name, {49, ShortcutModifiers::command});
        f.recorder.startRecording();
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_Escape, escapeCode, 0));
        QVERIFY(!f.recorder.isRecording());
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("Super+Space"));

        f.recorder.startRecording(); // with a modifier, and without a scan code
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_Escape, 0, ctrl));
        QVERIFY(!f.recorder.isRecording());
        QVERIFY(!f.shortcuts.isRecording());
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("Super+Space"));
    }

    void clearStoresFalse() {
        Fixture f;
        f.shortcuts.setShortcut(name, {49, ShortcutModifiers::command});
        QSignalSpy shown(&f.recorder, &ShortcutRecorderModel::shortcutChanged);
        f.recorder.startRecording();
        f.recorder.clear();
        QCOMPARE(f.defaults->object(key), QVariant(false));
        QVERIFY(!f.recorder.isRecording());
        QVERIFY(!f.recorder.hasShortcut());
        QCOMPARE(f.recorder.shortcutText(), QString());
        QCOMPARE(shown.size(), 1);
    }

    // A combination that types, a key alone or with Shift alone, would take
    // that key from every program: refused with the reason, and the recorder
    // goes on listening.
    void aCombinationThatTypesIsRefusedWithTheReason_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a key alone") << int(Qt::Key_A) << aCode << 0
                                     << "A would take that key from every program: use Ctrl, Alt "
                                        "or Super with it";
        QTest::newRow("keypad flag") << int(Qt::Key_A) << aCode << int(Qt::KeypadModifier)
                                     << "A would take that key from every program: use Ctrl, Alt "
                                        "or Super with it";
        QTest::newRow("Shift+A") << int(Qt::Key_A) << aCode << shift
                                 << "Shift+A would take that key from every program: use Ctrl, "
                                    "Alt or Super with it";
        QTest::newRow("Shift+1, no scan code")
            << int(Qt::Key_Exclam) << quint32(0) << shift
            << "Shift+1 would take that key from every program: use Ctrl, Alt or Super with it";
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << spaceCode << shift
                                     << "Shift+Space would take that key from every program: use "
                                        "Ctrl, Alt or Super with it";
    }
    void aCombinationThatTypesIsRefusedWithTheReason() {
        QFETCH(int, qtKey);
        QFETCH(quint32, scanCode);
        QFETCH(int, modifiers);
        QFETCH(QString, problem);
        Fixture f;
        QSignalSpy problemChanged(&f.recorder, &ShortcutRecorderModel::problemChanged);
        f.recorder.startRecording();
        QVERIFY(f.recorder.handleKeyPress(qtKey, scanCode, modifiers));
        QVERIFY(f.recorder.isRecording());
        QCOMPARE(f.recorder.problemText(), problem);
        QVERIFY(problemChanged.size() >= 1);
        QVERIFY(!f.defaults->object(key).isValid());
        QVERIFY(f.hotKeys->requests().isEmpty());
        // Still listening: the next press with a modifier is taken, and the reason goes.
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_A, aCode, shift | alt));
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("Alt+Shift+A"));
        QCOMPARE(f.recorder.problemText(), QString());
    }

    void aFunctionKeyMayStandAlone() {
        Fixture f;
        f.recorder.startRecording();
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_F7, 73, 0));
        QVERIFY(!f.recorder.isRecording());
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("F7"));
        QCOMPARE(f.recorder.problemText(), QString());
    }

    void leavingTheRecordingDropsItsReason() {
        Fixture f;
        f.recorder.startRecording();
        f.recorder.handleKeyPress(Qt::Key_A, aCode, shift);
        QVERIFY(!f.recorder.problemText().isEmpty());
        f.recorder.cancelRecording();
        QCOMPARE(f.recorder.problemText(), QString());
        f.recorder.startRecording();
        QCOMPARE(f.recorder.problemText(), QString());
    }

    // Why the stored shortcut does not work, in one sentence, in every
    // recorder; the stored value is never changed by it.
    void theStoredShortcutsProblemIsShown_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("problem");
        QTest::newRow("stored without a modifier")
            << "stored Shift+A"
            << "Shift+A would take that key from every program: use Ctrl, Alt or Super with it";
        QTest::newRow("another program holds it") << "held elsewhere"
                                                  << "Ctrl+Shift+Space is used by another program";
        QTest::newRow("the desktop refuses it")
            << "refused"
            << "The desktop did not allow Ctrl+Shift+Space as a global shortcut";
        QTest::newRow("no global shortcuts here") << "unavailable"
                                                  << "This desktop has no global shortcuts: use "
                                                     "Search in the tray menu";
    }
    void theStoredShortcutsProblemIsShown() {
        QFETCH(QString, situation);
        QFETCH(QString, problem);
        const KeyboardShortcut ctrlShiftSpace{49, ShortcutModifiers::control |
                                                      ShortcutModifiers::shift};
        Fixture f;
        ShortcutRecorderModel onboarding(&f.shortcuts, name);
        QSignalSpy problemChanged(&onboarding, &ShortcutRecorderModel::problemChanged);
        f.hotKeys->answerLater();
        f.shortcuts.onKeyUp(name, nullptr, [] {});
        QVariant stored = KeyboardShortcutCodec::encode(ctrlShiftSpace);
        if (situation == "stored Shift+A") {
            stored = KeyboardShortcutCodec::encode({0x00, ShortcutModifiers::shift});
            f.defaults->set(key, stored);
        } else if (situation == "held elsewhere") {
            f.hotKeys->holdElsewhere(ctrlShiftSpace);
            f.shortcuts.setShortcut(name, ctrlShiftSpace);
        } else if (situation == "refused") {
            f.shortcuts.setShortcut(name, ctrlShiftSpace);
            QCOMPARE(f.recorder.problemText(), QString()); // while the desktop thinks
            f.hotKeys->answer(ctrlShiftSpace, HotKeyState::failed(HotKeyState::Kind::refused,
                                                                  QStringLiteral("no")));
        } else {
            f.shortcuts.setShortcut(name, ctrlShiftSpace);
            f.hotKeys->becomeUnavailable(QStringLiteral("no portal"));
        }
        QCOMPARE(f.recorder.problemText(), problem);
        QCOMPARE(onboarding.problemText(), problem);
        if (situation != "stored Shift+A")
            QVERIFY(problemChanged.size() >= 1);
        QCOMPARE(f.defaults->object(key), stored);
        // Recording hides it; what the recording finds is shown instead. Once
        // it ends, the desktop is asked again, and a late answer is awaited.
        f.recorder.startRecording();
        QCOMPARE(f.recorder.problemText(), QString());
        f.recorder.cancelRecording();
        QCOMPARE(f.recorder.problemText(), situation == "refused" ? QString() : problem);
    }

    // A desktop that names the keys itself (the portal's trigger) is shown in
    // its own words.
    void theDesktopsWordsForTheKeysAreShown() {
        const KeyboardShortcut ctrlShiftSpace{49, ShortcutModifiers::control |
                                                      ShortcutModifiers::shift};
        Fixture f;
        f.hotKeys->answerLater();
        f.shortcuts.onKeyUp(name, nullptr, [] {});
        QSignalSpy shown(&f.recorder, &ShortcutRecorderModel::shortcutChanged);
        f.shortcuts.setShortcut(name, ctrlShiftSpace);
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("Ctrl+Shift+Space"));
        f.hotKeys->answer(ctrlShiftSpace, HotKeyState::active(QStringLiteral("Shift+Ctrl+Space")));
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("Shift+Ctrl+Space"));
        QVERIFY(shown.size() >= 2);
        QCOMPARE(f.recorder.problemText(), QString());
    }

    void aModifierOrAnUnknownKeyAloneKeepsWaiting() {
        Fixture f;
        f.recorder.startRecording();
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_Control, controlCode, ctrl));
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_Enter, 104, ctrl)); // keypad Enter
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_VolumeUp, 0, ctrl));
        QVERIFY(f.recorder.isRecording());
        QVERIFY(!f.defaults->object(key).isValid());
    }

    void pressesPassWhenNotRecording() {
        Fixture f;
        QVERIFY(!f.recorder.handleKeyPress(Qt::Key_Space, spaceCode, ctrl));
        QVERIFY(!f.defaults->object(key).isValid());
    }

    void everyRecorderShowsTheSameShortcut() {
        Fixture f;
        ShortcutRecorderModel onboarding(&f.shortcuts, name);
        QSignalSpy shown(&onboarding, &ShortcutRecorderModel::shortcutChanged);
        f.recorder.startRecording();
        f.recorder.handleKeyPress(Qt::Key_R, 27, ctrl | alt);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(onboarding.shortcutText(), QStringLiteral("Ctrl+Alt+R"));
        ShortcutRecorderModel other(&f.shortcuts, QStringLiteral("other"));
        QCOMPARE(other.shortcutText(), QString());
    }

    void recordingGivesTheHotKeyBackUntilItEnds() {
        Fixture f;
        const KeyboardShortcut ctrlShiftSpace{49, ShortcutModifiers::control |
                                                      ShortcutModifiers::shift};
        f.shortcuts.setShortcut(name, ctrlShiftSpace);
        int fired = 0;
        f.shortcuts.onKeyUp(name, nullptr, [&] { ++fired; });
        QCOMPARE(f.hotKeys->registered(), QList{ctrlShiftSpace});

        f.recorder.startRecording();
        QVERIFY(f.hotKeys->registered().isEmpty());
        f.recorder.handleKeyPress(Qt::Key_Space, spaceCode, ctrl | shift);
        QCOMPARE(f.hotKeys->registered(), QList{ctrlShiftSpace});
        QCOMPARE(fired, 0);

        {
            ShortcutRecorderModel leaving(&f.shortcuts, name);
            leaving.startRecording();
            QVERIFY(f.hotKeys->registered().isEmpty());
        }
        QCOMPARE(f.hotKeys->registered(), QList{ctrlShiftSpace});
    }

    void aBrokenStoredValueShowsNoShortcut() {
        Fixture f;
        f.defaults->set(key, QStringLiteral("{not json"));
        QCOMPARE(f.recorder.shortcutText(), QString());
        QVERIFY(!f.recorder.hasShortcut());
        QCOMPARE(f.defaults->object(key), QVariant(QStringLiteral("{not json")));
    }
};

QTEST_GUILESS_MAIN(ShortcutRecorderModelTest)
#include "ShortcutRecorderModelTest.moc"
