#include "viewmodels/preferences/GeneralSettingsModel.hpp"

#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;

namespace {

// The desktop's state, which the test changes behind the model's back, and
// writes that fail when told to.
class FakeLaunchAtLogin final : public LaunchAtLogin {
public:
    bool isEnabled() const override {
        ++reads;
        return enabled;
    }
    std::optional<QString> setEnabled(bool on) override {
        if (failure)
            return failure;
        enabled = on;
        return std::nullopt;
    }

    bool enabled = false;
    std::optional<QString> failure;
    mutable int reads = 0;
};

} // namespace

class GeneralSettingsModelTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheDesktopsStateEachTime() {
        const auto launch = std::make_shared<FakeLaunchAtLogin>();
        GeneralSettingsModel model(launch, Log::general(nullptr));
        QSignalSpy changes(&model, &GeneralSettingsModel::launchAtLoginChanged);
        QVERIFY(!model.launchAtLogin());
        launch->enabled = true; // changed outside the application
        QVERIFY(model.property("launchAtLogin").toBool());
        QCOMPARE(launch->reads, 2);
        model.refresh();
        QCOMPARE(changes.count(), 1);
    }

    void switchingWritesTheState() {
        const auto launch = std::make_shared<FakeLaunchAtLogin>();
        const auto logs = std::make_shared<testing::CapturingLogSink>();
        GeneralSettingsModel model(launch, Log::general(logs));
        QSignalSpy changes(&model, &GeneralSettingsModel::launchAtLoginChanged);
        QVERIFY(model.setProperty("launchAtLogin", true));
        QVERIFY(launch->enabled);
        QVERIFY(model.launchAtLogin());
        model.setLaunchAtLogin(false);
        QVERIFY(!launch->enabled);
        QCOMPARE(changes.count(), 2);
        QVERIFY(logs->entries().isEmpty());
    }

    // The switch shows the real state again, and the failure is logged.
    void aFailedWriteIsLoggedAndTheRealStateShown() {
        const auto launch = std::make_shared<FakeLaunchAtLogin>();
        launch->failure = QStringLiteral("cannot write /x/autostart: Permission denied");
        const auto logs = std::make_shared<testing::CapturingLogSink>();
        GeneralSettingsModel model(launch, Log::general(logs));
        QSignalSpy changes(&model, &GeneralSettingsModel::launchAtLoginChanged);
        model.setLaunchAtLogin(true);
        QCOMPARE(changes.count(), 1);
        QVERIFY(!model.launchAtLogin());
        QCOMPARE(logs->entries().size(), 1);
        const LogEntry entry = logs->entries().first();
        QCOMPARE(entry.level, LogLevel::error);
        QCOMPARE(entry.category, "general");
        QCOMPARE(entry.message, "failed to change launch at login: cannot write /x/autostart: "
                                "Permission denied");
    }
};

QTEST_GUILESS_MAIN(GeneralSettingsModelTest)
#include "GeneralSettingsModelTest.moc"
