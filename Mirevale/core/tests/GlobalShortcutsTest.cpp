#include "core/shortcuts/GlobalShortcuts.hpp"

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

Q_DECLARE_METATYPE(mirevale::KeyboardShortcut)

namespace {

const QString name = ShortcutName::showSearchPanel;
const QString key = QStringLiteral("KeyboardShortcuts_showSearchPanel");
const KeyboardShortcut ctrlShiftSpace{49, ShortcutModifiers::control | ShortcutModifiers::shift};
const KeyboardShortcut superR{15, ShortcutModifiers::command};

// The facility over in-memory defaults and hot keys, logging to a capture.
struct Fixture {
    std::shared_ptr<testing::InMemoryUserDefaults> defaults =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<testing::FakeHotKeys> hotKeys = testing::FakeHotKeys::make();
    std::shared_ptr<testing::CapturingLogSink> log = std::make_shared<testing::CapturingLogSink>();
    std::unique_ptr<GlobalShortcuts> shortcuts;
    int fired = 0;

    explicit Fixture(bool withHotKeys = true, QVariant stored = {}) {
        if (stored.isValid())
            defaults->set(key, stored);
        shortcuts = std::make_unique<GlobalShortcuts>(
            defaults, withHotKeys ? hotKeys->service() : nullptr, Log::general(log));
    }
    void attach() {
        shortcuts->onKeyUp(name, nullptr, [this] { ++fired; });
    }
    QStringList errors() const { return log->messages(LogLevel::error); }
    ShortcutStatus status() const { return shortcuts->status(name); }
};

ShortcutStatus statusOf(ShortcutStatus::Problem problem, const KeyboardShortcut& shortcut,
                        QString trigger = {}) {
    return {problem, shortcut.text(), std::move(trigger)};
}

} // namespace

class GlobalShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    void storesTheSettingsFormUnderOneKey() {
        Fixture f;
        QVERIFY(!f.shortcuts->isStored(name));
        QVERIFY(f.shortcuts->setShortcut(name, ctrlShiftSpace));
        QCOMPARE(f.defaults->allKeys(), QStringList{key});
        QCOMPARE(f.defaults->object(key),
                 QVariant(QStringLiteral(R"({"carbonKeyCode":49,"carbonModifiers":4608})")));
        QCOMPARE(f.shortcuts->shortcut(name), std::optional(ctrlShiftSpace));

        f.shortcuts->clear(name);
        QCOMPARE(f.defaults->object(key), QVariant(false));
        QVERIFY(!f.shortcuts->isStored(name));

        f.shortcuts->setShortcut(name, superR);
        f.shortcuts->reset({name});
        QVERIFY(!f.defaults->object(key).isValid());
        QVERIFY(!f.shortcuts->isStored(name));
        QVERIFY(f.errors().isEmpty());
    }

    void keyUpRunsTheActionAndFollowsChanges() {
        Fixture f;
        f.attach();
        QVERIFY(f.hotKeys->registered().isEmpty()); // nothing stored yet

        f.shortcuts->setShortcut(name, ctrlShiftSpace);
        QCOMPARE(f.hotKeys->registered(), QList{ctrlShiftSpace});
        QVERIFY(f.hotKeys->release(ctrlShiftSpace));
        QCOMPARE(f.fired, 1);

        f.shortcuts->setShortcut(name, superR); // at once, no restart
        QCOMPARE(f.hotKeys->registered(), QList{superR});
        QVERIFY(!f.hotKeys->release(ctrlShiftSpace));
        QVERIFY(f.hotKeys->release(superR));
        QCOMPARE(f.fired, 2);

        f.shortcuts->clear(name);
        QVERIFY(f.hotKeys->registered().isEmpty());
        f.shortcuts->setShortcut(name, superR);
        f.shortcuts->reset({name});
        QVERIFY(f.hotKeys->registered().isEmpty());
        QCOMPARE(f.fired, 2);
    }

    void aStoredShortcutIsRegisteredWhenTheActionIsAttached() {
        Fixture f(true, KeyboardShortcutCodec::encode(superR));
        QVERIFY(f.hotKeys->registered().isEmpty()); // no action, no grab
        f.attach();
        QCOMPARE(f.hotKeys->registered(), QList{superR});
    }

    void everyChangeIsSignalled() {
        Fixture f;
        QSignalSpy changed(f.shortcuts.get(), &GlobalShortcuts::shortcutChanged);
        f.shortcuts->setShortcut(name, ctrlShiftSpace);
        f.shortcuts->clear(name);
        f.shortcuts->reset({name, QStringLiteral("other")});
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.at(0).at(0).toString(), name);
        QCOMPARE(changed.at(3).at(0).toString(), QStringLiteral("other"));
    }

    void resetRemovesEveryNamedValue() {
        Fixture f;
        f.shortcuts->setShortcut(name, ctrlShiftSpace);
        f.shortcuts->clear(QStringLiteral("other"));
        f.defaults->set(QStringLiteral("hasAgreedWithEULA"), true);
        f.shortcuts->reset({name, QStringLiteral("other")});
        QCOMPARE(f.defaults->allKeys(), QStringList{QStringLiteral("hasAgreedWithEULA")});
    }

    void anUnusableShortcutIsRefused() {
        Fixture f;
        f.attach();
        f.shortcuts->setShortcut(name, ctrlShiftSpace);
        QVERIFY(!f.shortcuts->setShortcut(name, {200, ShortcutModifiers::command}));
        QVERIFY(!f.shortcuts->setShortcut(name, {49, 0x0400}));
        QVERIFY(!f.shortcuts->setShortcut(name, {0x00, ShortcutModifiers::shift})); // types "A"
        QCOMPARE(f.shortcuts->shortcut(name), std::optional(ctrlShiftSpace));
        QCOMPARE(f.hotKeys->registered(), QList{ctrlShiftSpace});
        QCOMPARE(f.errors().size(), 3);
    }

    void aBrokenStoredValueMeansNoShortcutAndStaysAsItIs_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("malformed JSON") << QVariant(R"({"carbonKeyCode":49,)");
        QTest::newRow("missing field") << QVariant(R"({"carbonKeyCode":49})");
        QTest::newRow("unknown key code")
            << QVariant(R"({"carbonKeyCode":999,"carbonModifiers":256})");
        QTest::newRow("unknown bits")
            << QVariant(R"({"carbonKeyCode":49,"carbonModifiers":33024})");
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("a number") << QVariant(7);
    }
    void aBrokenStoredValueMeansNoShortcutAndStaysAsItIs() {
        QFETCH(QVariant, stored);
        Fixture f(true, stored);
        f.attach();
        QVERIFY(!f.shortcuts->isStored(name));
        QVERIFY(!f.shortcuts->shortcut(name));
        f.shortcuts->beginRecording();
        f.shortcuts->endRecording();
        QVERIFY(f.hotKeys->registered().isEmpty());
        QCOMPARE(f.defaults->object(key), stored);
        // Read many times, logged once.
        QCOMPARE(f.errors().size(), 1);
        QVERIFY2(f.errors().first().startsWith("unusable global shortcut showSearchPanel: "),
                 qPrintable(f.errors().first()));

        // Recording a new one replaces it.
        f.shortcuts->setShortcut(name, superR);
        QCOMPARE(f.hotKeys->registered(), QList{superR});
    }

    void aCombinationHeldElsewhereIsLoggedAndKept() {
        Fixture f;
        f.hotKeys->holdElsewhere(ctrlShiftSpace);
        f.attach();
        QVERIFY(f.shortcuts->setShortcut(name, ctrlShiftSpace));
        QVERIFY(f.hotKeys->registered().isEmpty());
        QCOMPARE(f.shortcuts->shortcut(name), std::optional(ctrlShiftSpace));
        QCOMPARE(f.defaults->object(key), QVariant(KeyboardShortcutCodec::encode(ctrlShiftSpace)));
        QCOMPARE(f.errors(),
                 QStringList{"global shortcut showSearchPanel (Ctrl+Shift+Space) not registered: "
                             "the combination is held by another program"});
        QCOMPARE(f.shortcuts->status(name),
                 statusOf(ShortcutStatus::Problem::takenElsewhere, ctrlShiftSpace));
        f.shortcuts->setShortcut(name, superR);
        QCOMPARE(f.hotKeys->registered(), QList{superR});
    }

    // A stored combination that types is grabbed nowhere: a key alone, or
    // with Shift alone, would reach no other program any more.
    void aStoredCombinationThatTypesIsNotGrabbed_data() {
        QTest::addColumn<KeyboardShortcut>("stored");
        QTest::newRow("A") << KeyboardShortcut{0x00, 0};
        QTest::newRow("Shift+A") << KeyboardShortcut{0x00, ShortcutModifiers::shift};
        QTest::newRow("Space") << KeyboardShortcut{49, 0};
        QTest::newRow("Shift+1") << KeyboardShortcut{0x12, ShortcutModifiers::shift};
        QTest::newRow("Left") << KeyboardShortcut{0x7B, 0};
    }
    void aStoredCombinationThatTypesIsNotGrabbed() {
        QFETCH(KeyboardShortcut, stored);
        const QString value = KeyboardShortcutCodec::encode(stored);
        Fixture f(true, value);
        f.attach();
        QVERIFY(f.hotKeys->registered().isEmpty());
        QVERIFY(!f.shortcuts->isStored(name));
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::typesText, stored));
        f.shortcuts->beginRecording();
        f.shortcuts->endRecording();
        QVERIFY(f.hotKeys->registered().isEmpty());
        QCOMPARE(f.defaults->object(key), QVariant(value));
        QCOMPARE(f.errors(), QStringList{"unusable global shortcut showSearchPanel: " +
                                         stored.text() + " types text"});
        QVERIFY(!f.shortcuts->setShortcut(name, stored)); // nor is it recorded
        QCOMPARE(f.defaults->object(key), QVariant(value));
    }

    void aFunctionKeyMayStandAlone_data() {
        QTest::addColumn<KeyboardShortcut>("stored");
        QTest::newRow("F5") << KeyboardShortcut{0x60, 0};
        QTest::newRow("Shift+F12") << KeyboardShortcut{0x6F, ShortcutModifiers::shift};
    }
    void aFunctionKeyMayStandAlone() {
        QFETCH(KeyboardShortcut, stored);
        Fixture f(true, KeyboardShortcutCodec::encode(stored));
        f.attach();
        QCOMPARE(f.hotKeys->registered(), QList{stored});
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::none, stored));
        QVERIFY(f.errors().isEmpty());
    }

    // The refusal is the shortcut's status and logged once, however often it
    // is asked again; once the other program lets go, the next recording
    // takes the combination.
    void aRefusalIsTheStatusUntilTheCombinationIsTaken() {
        Fixture f(true, KeyboardShortcutCodec::encode(ctrlShiftSpace));
        f.hotKeys->holdElsewhere(ctrlShiftSpace);
        QSignalSpy status(f.shortcuts.get(), &GlobalShortcuts::statusChanged);
        f.attach();
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::takenElsewhere, ctrlShiftSpace));
        QVERIFY(status.size() >= 1);
        for (int i = 0; i < 3; ++i) {
            f.shortcuts->beginRecording();
            f.shortcuts->endRecording();
        }
        QCOMPARE(f.hotKeys->requests().size(), 4);
        QCOMPARE(f.errors().size(), 1);
        QCOMPARE(f.shortcuts->shortcut(name), std::optional(ctrlShiftSpace));

        f.hotKeys->letGo(ctrlShiftSpace);
        f.shortcuts->beginRecording();
        f.shortcuts->endRecording();
        QCOMPARE(f.hotKeys->registered(), QList{ctrlShiftSpace});
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::none, ctrlShiftSpace));
    }

    // A desktop that answers later, as the portal does: pending shows no
    // problem; its answer, a trigger of its own or a refusal, becomes the status.
    void aLateAnswerBecomesTheStatus() {
        Fixture f;
        f.hotKeys->answerLater();
        f.attach();
        f.shortcuts->setShortcut(name, ctrlShiftSpace);
        const auto request = f.hotKeys->requests().last();
        QCOMPARE(request.name, name);
        QCOMPARE(request.description, QStringLiteral("Show the search panel"));
        QCOMPARE(request.shortcut, ctrlShiftSpace);
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::none, ctrlShiftSpace));

        QSignalSpy status(f.shortcuts.get(), &GlobalShortcuts::statusChanged);
        QVERIFY(f.hotKeys->answer(ctrlShiftSpace, HotKeyState::active("Shift+Ctrl+Space")));
        QCOMPARE(status.size(), 1);
        QCOMPARE(f.status(),
                 statusOf(ShortcutStatus::Problem::none, ctrlShiftSpace, "Shift+Ctrl+Space"));
        QVERIFY(f.hotKeys->release(ctrlShiftSpace));
        QCOMPARE(f.fired, 1);

        // The user changed the keys in the desktop's settings.
        QVERIFY(f.hotKeys->answer(ctrlShiftSpace, HotKeyState::active("Super+K")));
        QCOMPARE(f.status().trigger, QStringLiteral("Super+K"));

        // The desktop lets go: given back, kept, logged once.
        QVERIFY(f.hotKeys->answer(
            ctrlShiftSpace,
            HotKeyState::failed(HotKeyState::Kind::refused, QStringLiteral("the user said no"))));
        QVERIFY(f.hotKeys->registered().isEmpty());
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::refused, ctrlShiftSpace));
        QCOMPARE(f.shortcuts->shortcut(name), std::optional(ctrlShiftSpace));
        QCOMPARE(f.errors(),
                 QStringList{"global shortcut showSearchPanel (Ctrl+Shift+Space) not registered: "
                             "the user said no"});

        // Asked again when next recorded.
        f.shortcuts->beginRecording();
        f.shortcuts->endRecording();
        QCOMPARE(f.hotKeys->registered(), QList{ctrlShiftSpace});
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::none, ctrlShiftSpace));
        QVERIFY(f.hotKeys->answer(
            ctrlShiftSpace,
            HotKeyState::failed(HotKeyState::Kind::refused, QStringLiteral("the user said no"))));
        QCOMPARE(f.errors().size(), 1);
    }

    // No global shortcuts on this desktop, known at once or found out later:
    // every shortcut says so, with or without a stored one; nothing is asked
    // again; one line in the log.
    void withoutGlobalShortcutsTheStatusSaysSo() {
        Fixture without(false, KeyboardShortcutCodec::encode(ctrlShiftSpace));
        QCOMPARE(without.status(), statusOf(ShortcutStatus::Problem::unavailable, ctrlShiftSpace));

        Fixture f(true, KeyboardShortcutCodec::encode(ctrlShiftSpace));
        f.hotKeys->answerLater();
        f.attach();
        QSignalSpy status(f.shortcuts.get(), &GlobalShortcuts::statusChanged);
        f.hotKeys->becomeUnavailable(QStringLiteral("the portal has no GlobalShortcuts"));
        f.hotKeys->becomeUnavailable(QStringLiteral("the portal has no GlobalShortcuts"));
        QCOMPARE(status.size(), 1);
        QVERIFY(!f.shortcuts->hasHotKeys());
        QVERIFY(f.hotKeys->registered().isEmpty());
        QCOMPARE(f.status(), statusOf(ShortcutStatus::Problem::unavailable, ctrlShiftSpace));
        f.shortcuts->setShortcut(name, superR);
        QCOMPARE(f.hotKeys->requests().size(), 1);
        QCOMPARE(f.log->messages(LogLevel::notice),
                 QStringList{"global shortcuts inactive: the portal has no GlobalShortcuts"});
        f.shortcuts->clear(name);
        QCOMPARE(f.status().problem, ShortcutStatus::Problem::unavailable);
    }

    void recordingGivesTheHotKeysBack() {
        Fixture f(true, KeyboardShortcutCodec::encode(ctrlShiftSpace));
        f.attach();
        f.shortcuts->beginRecording();
        f.shortcuts->beginRecording(); // a second recorder
        QVERIFY(f.hotKeys->registered().isEmpty());
        f.shortcuts->setShortcut(name, superR); // stored, not yet registered
        QVERIFY(f.hotKeys->registered().isEmpty());
        f.shortcuts->endRecording();
        QVERIFY(f.hotKeys->registered().isEmpty());
        f.shortcuts->endRecording();
        QCOMPARE(f.hotKeys->registered(), QList{superR});
        f.shortcuts->endRecording(); // unpaired: ignored
        QVERIFY(!f.shortcuts->isRecording());
    }

    void anActionEndsWithItsContext() {
        Fixture f(true, KeyboardShortcutCodec::encode(ctrlShiftSpace));
        auto context = std::make_unique<QObject>();
        int contextFired = 0;
        f.shortcuts->onKeyUp(name, context.get(), [&] { ++contextFired; });
        QVERIFY(f.hotKeys->release(ctrlShiftSpace));
        QCOMPARE(contextFired, 1);
        context.reset();
        f.hotKeys->release(ctrlShiftSpace); // still grabbed until the next turn
        QCOMPARE(contextFired, 1);
        // With its last action gone the key is given back.
        QTRY_VERIFY(f.hotKeys->registered().isEmpty());
    }

    void withoutHotKeysShortcutsAreStillKept() {
        Fixture f(false);
        QVERIFY(!f.shortcuts->hasHotKeys());
        f.attach();
        QVERIFY(f.shortcuts->setShortcut(name, ctrlShiftSpace));
        QVERIFY(f.shortcuts->isStored(name));
        f.shortcuts->beginRecording();
        f.shortcuts->endRecording();
        f.shortcuts->clear(name);
        QCOMPARE(f.defaults->object(key), QVariant(false));
        QVERIFY(f.errors().isEmpty());
    }

    void theHotKeyIsGivenBackWithTheFacility() {
        Fixture f(true, KeyboardShortcutCodec::encode(ctrlShiftSpace));
        f.attach();
        QCOMPARE(f.hotKeys->registered().size(), 1);
        f.shortcuts.reset();
        QVERIFY(f.hotKeys->registered().isEmpty());
    }
};

QTEST_GUILESS_MAIN(GlobalShortcutsTest)
#include "GlobalShortcutsTest.moc"
