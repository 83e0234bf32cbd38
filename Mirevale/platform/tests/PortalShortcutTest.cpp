#include "platform/shortcuts/PortalShortcut.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

#include <QRegularExpression>
#include <QtTest>

using namespace mirevale;

// A combination as the desktop portal is asked for it: the XDG shortcuts
// format's trigger.
class PortalShortcutTest : public QObject {
    Q_OBJECT

private slots:
    void triggers_data() {
        constexpr int command = ShortcutModifiers::command;
        constexpr int shift = ShortcutModifiers::shift;
        constexpr int option = ShortcutModifiers::option;
        constexpr int control = ShortcutModifiers::control;
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("Ctrl+Shift+Space") << 49 << (control | shift) << "CTRL+SHIFT+space";
        QTest::newRow("all four, in order")
            << 0x00 << (command | shift | option | control) << "CTRL+ALT+SHIFT+LOGO+a";
        QTest::newRow("Super+1") << 0x12 << command << "LOGO+1";
        QTest::newRow("Alt+F5") << 0x60 << option << "ALT+F5";
        QTest::newRow("F12 alone") << 0x6F << 0 << "F12";
        QTest::newRow("Ctrl+Alt+/") << 0x2C << (control | option) << "CTRL+ALT+slash";
        QTest::newRow("Shift+Super+PgDown") << 0x79 << (shift | command) << "SHIFT+LOGO+Page_Down";
        QTest::newRow("Ctrl+Backspace") << 0x33 << control << "CTRL+BackSpace";
        QTest::newRow("unknown key") << 999 << control << "";
    }
    void triggers() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, trigger);
        QCOMPARE(platform::PortalShortcut::trigger({keyCode, modifiers}), trigger);
    }

    // "Identifiers only contain alphanumerical values and underscore."
    void everyKeyHasASymbolName() {
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_]+$"));
        for (const ShortcutKey& key : ShortcutKeyTable::keys())
            QVERIFY2(identifier.match(QLatin1StringView(key.keysym)).hasMatch(), key.label);
    }
};

QTEST_GUILESS_MAIN(PortalShortcutTest)
#include "PortalShortcutTest.moc"
