// The global shortcut in the real settings file, and the facility where the
// session has no X11 (this test runs on the offscreen platform).
#include "core/logging/Log.hpp"
#include "core/shortcuts/GlobalShortcuts.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "platform/shortcuts/DesktopHotKeyService.hpp"
#include "platform/storage/SettingsUserDefaults.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeHotKeys.hpp"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirevale;

namespace {

const QString name = ShortcutName::showSearchPanel;
const QString key = QStringLiteral("KeyboardShortcuts_showSearchPanel");
const KeyboardShortcut ctrlShiftSpace{49, ShortcutModifiers::control | ShortcutModifiers::shift};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ShortcutSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::shared_ptr<testing::CapturingLogSink> log_ = std::make_shared<testing::CapturingLogSink>();

    QString path() const { return dir_.filePath(QStringLiteral("settings.conf")); }
    std::unique_ptr<GlobalShortcuts> open(std::unique_ptr<HotKeyService> hotKeys = nullptr) {
        return std::make_unique<GlobalShortcuts>(
            std::make_shared<platform::SettingsUserDefaults>(path()), std::move(hotKeys),
            Log::general(log_));
    }

private slots:
    void init() {
        QFile::remove(path());
        log_->clear();
    }

    void theStoredFormSurvivesTheFile() {
        open()->setShortcut(name, ctrlShiftSpace);
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value(key),
                 QVariant(QStringLiteral(R"({"carbonKeyCode":49,"carbonModifiers":4608})")));
        QCOMPARE(open()->shortcut(name), std::optional(ctrlShiftSpace));

        open()->clear(name);
        // The file keeps no types: false comes back as text, and reads as cleared.
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value(key),
                 QVariant(QStringLiteral("false")));
        QVERIFY(!open()->isStored(name));

        open()->reset({name});
        QVERIFY(!QSettings(path(), QSettings::IniFormat).contains(key));
        QCOMPARE(log_->entries().size(), 3); // set, cleared, reset; no errors
    }

    void aBrokenValueInTheFileIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("logged");
        QTest::newRow("cut short")
            << QByteArray("KeyboardShortcuts_showSearchPanel=\"{\\\"carbonKeyCode\\\":49,\"")
            << true;
        QTest::newRow("unquoted, read as a list")
            << QByteArray(
                   R"(KeyboardShortcuts_showSearchPanel={"carbonKeyCode":49, "carbonModifiers":256})")
            << true;
        QTest::newRow("unknown key code")
            << QByteArray("KeyboardShortcuts_showSearchPanel="
                          "\"{\\\"carbonKeyCode\\\":300,\\\"carbonModifiers\\\":256}\"")
            << true;
        QTest::newRow("true") << QByteArray("KeyboardShortcuts_showSearchPanel=true") << true;
        QTest::newRow("empty") << QByteArray("KeyboardShortcuts_showSearchPanel=") << true;
        QTest::newRow("binary") << QByteArray(
                                       "KeyboardShortcuts_showSearchPanel=@ByteArray(\\0\\x1)")
                                << true;
        // Reads as no value at all, as if the key were missing.
        QTest::newRow("invalid variant")
            << QByteArray("KeyboardShortcuts_showSearchPanel=@Invalid()") << false;
    }
    void aBrokenValueInTheFileIsLeftAlone() {
        QFETCH(QByteArray, line);
        QFETCH(bool, logged);
        const QByteArray written = "[General]\nhasAgreedWithEULA=true\n" + line + "\n";
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(written);
        }
        auto hotKeys = testing::FakeHotKeys::make();
        auto shortcuts = open(hotKeys->service());
        shortcuts->onKeyUp(name, nullptr, [] {});
        QVERIFY(!shortcuts->isStored(name));
        QVERIFY(hotKeys->registered().isEmpty());
        shortcuts.reset();
        QCOMPARE(contents(path()), written);
        QCOMPARE(log_->entries().size(), logged ? 1 : 0);
        if (logged)
            QCOMPARE(log_->entries().first().level, LogLevel::error);
    }

    void withoutX11ThereAreNoHotKeysAndItSaysSoOnce() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        const platform::DesktopSession x11Session(QProcessEnvironment{});
        QVERIFY(!platform::desktopHotKeyService(x11Session, Log::general(log_)));
        QCOMPARE(log_->messages(),
                 QStringList{"global shortcuts inactive: no X11 display (platform offscreen)"});

        // Recording and storing still work.
        auto shortcuts = open();
        QVERIFY(shortcuts->setShortcut(name, ctrlShiftSpace));
        QVERIFY(open()->isStored(name));
    }
};

QTEST_MAIN(ShortcutSettingsTest)
#include "ShortcutSettingsTest.moc"
