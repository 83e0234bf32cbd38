#include "viewmodels/onboarding/OnboardingViewModel.hpp"

#include "core/logging/Log.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeHotKeys.hpp"
#include "testing/InMemoryUserDefaults.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;
using State = OnboardingViewModel::State;

namespace {

const QString shortcutKey = GlobalShortcuts::storageKey(ShortcutName::showSearchPanel);
const QString ctrlShiftSpace = QStringLiteral(R"({"carbonKeyCode":49,"carbonModifiers":4608})");

struct Fixture {
    std::shared_ptr<testing::InMemoryUserDefaults> defaults =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<UserSettings> settings = std::make_shared<UserSettings>(defaults);
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<OnboardingViewModel> model;

    explicit Fixture(const QVariant& storedShortcut = {}) {
        if (storedShortcut.isValid())
            defaults->set(shortcutKey, storedShortcut);
        shortcuts = std::make_unique<GlobalShortcuts>(
            defaults, testing::FakeHotKeys::make()->service(),
            Log::general(std::make_shared<testing::CapturingLogSink>()));
        model = std::make_unique<OnboardingViewModel>(settings, shortcuts.get());
    }
};

} // namespace

class OnboardingViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void startsAtTheAgreement() {
        Fixture f;
        QCOMPARE(f.model->state(), State::eulaAgreement);
    }

    void next_data() {
        QTest::addColumn<State>("from");
        QTest::addColumn<QVariant>("storedShortcut");
        QTest::addColumn<State>("to");
        const QVariant none;
        QTest::newRow("agreement, none stored") << State::eulaAgreement << none << State::hotkey;
        QTest::newRow("agreement, one stored")
            << State::eulaAgreement << QVariant(ctrlShiftSpace) << State::finished;
        // A cleared or unusable value is no shortcut: the step offers to record one.
        QTest::newRow("agreement, cleared")
            << State::eulaAgreement << QVariant(false) << State::hotkey;
        QTest::newRow("agreement, cleared as text")
            << State::eulaAgreement << QVariant(QStringLiteral("false")) << State::hotkey;
        QTest::newRow("agreement, broken value")
            << State::eulaAgreement << QVariant(QStringLiteral("{\"carbonKeyCode\":"))
            << State::hotkey;
        QTest::newRow("shortcut step, none stored") << State::hotkey << none << State::finished;
        QTest::newRow("shortcut step, one stored")
            << State::hotkey << QVariant(ctrlShiftSpace) << State::finished;
        QTest::newRow("finished stays") << State::finished << none << State::finished;
    }

    void next() {
        QFETCH(State, from);
        QFETCH(QVariant, storedShortcut);
        QFETCH(State, to);
        Fixture f(storedShortcut);
        f.model->setState(from);
        QSignalSpy changed(f.model.get(), &OnboardingViewModel::stateChanged);
        f.model->next();
        QCOMPARE(f.model->state(), to);
        QCOMPARE(changed.size(), from == to ? 0 : 1);
        // Moving on never touches the stored shortcut.
        QCOMPARE(f.defaults->object(shortcutKey), storedShortcut);
    }

    void acceptingRecordsTheAgreementAndMovesOn_data() {
        QTest::addColumn<QVariant>("storedShortcut");
        QTest::addColumn<State>("to");
        QTest::newRow("none stored") << QVariant() << State::hotkey;
        QTest::newRow("one stored") << QVariant(ctrlShiftSpace) << State::finished;
    }

    void acceptingRecordsTheAgreementAndMovesOn() {
        QFETCH(QVariant, storedShortcut);
        QFETCH(State, to);
        Fixture f(storedShortcut);
        QVERIFY(!f.settings->hasAgreedWithEULA());
        f.model->acceptAgreement();
        QVERIFY(f.settings->hasAgreedWithEULA());
        QCOMPARE(f.defaults->object(UserSettings::hasAgreedWithEULAKey), QVariant(true));
        QCOMPARE(f.model->state(), to);
    }
};

QTEST_GUILESS_MAIN(OnboardingViewModelTest)
#include "OnboardingViewModelTest.moc"
