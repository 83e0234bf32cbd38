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

    void aKeyWithoutAModifierIsRefused() {
        Fixture f;
        f.recorder.startRecording();
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_A, aCode, 0));
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_A, aCode, Qt::KeypadModifier));
        QVERIFY(f.recorder.isRecording());
        QVERIFY(!f.defaults->object(key).isValid());
        // Still listening: the next press with a modifier is taken.
        QVERIFY(f.recorder.handleKeyPress(Qt::Key_A, aCode, alt));
        QCOMPARE(f.recorder.shortcutText(), QStringLiteral("Alt+A"));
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
