#include "core/shortcuts/KeyboardShortcutCodec.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

#include <QSet>
#include <QtTest>

using namespace mirevale;

namespace {

constexpr int cmd = ShortcutModifiers::command;
constexpr int shift = ShortcutModifiers::shift;
constexpr int option = ShortcutModifiers::option;
constexpr int control = ShortcutModifiers::control;

} // namespace

class KeyboardShortcutCodecTest : public QObject {
    Q_OBJECT

private slots:
    void decode_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: the key is missing
        QTest::addColumn<QString>("outcome"); // "shortcut", "none" or "unusable"
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");

        auto shortcut = [](const char* name, QVariant stored, int keyCode, int modifiers) {
            QTest::newRow(name) << stored << QStringLiteral("shortcut") << keyCode << modifiers;
        };
        auto none = [](const char* name, QVariant stored) {
            QTest::newRow(name) << stored << QStringLiteral("none") << 0 << 0;
        };
        auto unusable = [](const char* name, QVariant stored) {
            QTest::newRow(name) << stored << QStringLiteral("unusable") << 0 << 0;
        };

        shortcut("ctrl shift space", QVariant(R"({"carbonKeyCode":49,"carbonModifiers":4608})"), 49,
                 control | shift);
        shortcut("fields in the other order",
                 QVariant(R"({"carbonModifiers":768,"carbonKeyCode":15})"), 15, cmd | shift);
        shortcut("spaces and line breaks",
                 QVariant("{ \"carbonKeyCode\" : 35 ,\n  \"carbonModifiers\" : 256 }\n"), 35, cmd);
        shortcut("a field it does not know",
                 QVariant(R"({"carbonKeyCode":8,"carbonModifiers":2048,"note":"x"})"), 8, option);
        shortcut("a whole number written with a point",
                 QVariant(R"({"carbonKeyCode":49.0,"carbonModifiers":256})"), 49, cmd);
        shortcut("no modifier", QVariant(R"({"carbonKeyCode":122,"carbonModifiers":0})"), 122, 0);
        shortcut("all four modifiers", QVariant(R"({"carbonKeyCode":0,"carbonModifiers":6912})"), 0,
                 cmd | shift | option | control);
        shortcut("stored as bytes",
                 QVariant(QByteArray(R"({"carbonKeyCode":49,"carbonModifiers":256})")), 49, cmd);

        none("missing", QVariant());
        none("false", QVariant(false));
        none("false as text", QVariant("false"));

        unusable("true", QVariant(true));
        unusable("true as text", QVariant("true"));
        unusable("empty text", QVariant(""));
        unusable("cut short", QVariant(R"({"carbonKeyCode":49,)"));
        unusable("not JSON", QVariant("ctrl+space"));
        unusable("JSON null", QVariant("null"));
        unusable("an array", QVariant("[49,256]"));
        unusable("no key code", QVariant(R"({"carbonModifiers":256})"));
        unusable("no modifiers", QVariant(R"({"carbonKeyCode":49})"));
        unusable("empty object", QVariant("{}"));
        unusable("key code as text", QVariant(R"({"carbonKeyCode":"49","carbonModifiers":256})"));
        unusable("modifiers as text", QVariant(R"({"carbonKeyCode":49,"carbonModifiers":"256"})"));
        unusable("key code null", QVariant(R"({"carbonKeyCode":null,"carbonModifiers":256})"));
        unusable("fraction", QVariant(R"({"carbonKeyCode":49.5,"carbonModifiers":256})"));
        unusable("huge number", QVariant(R"({"carbonKeyCode":1e20,"carbonModifiers":256})"));
        unusable("unknown key code", QVariant(R"({"carbonKeyCode":200,"carbonModifiers":256})"));
        unusable("negative key code", QVariant(R"({"carbonKeyCode":-1,"carbonModifiers":256})"));
        unusable("ISO section key", QVariant(R"({"carbonKeyCode":10,"carbonModifiers":256})"));
        unusable("keypad enter", QVariant(R"({"carbonKeyCode":76,"carbonModifiers":256})"));
        unusable("caps lock bit", QVariant(R"({"carbonKeyCode":49,"carbonModifiers":1280})"));
        unusable("right shift bit", QVariant(R"({"carbonKeyCode":49,"carbonModifiers":8448})"));
        unusable("negative modifiers", QVariant(R"({"carbonKeyCode":49,"carbonModifiers":-1})"));
        unusable("an integer", QVariant(49));
        unusable("a map", QVariant(QVariantMap{{"carbonKeyCode", 49}, {"carbonModifiers", 256}}));
        unusable("a list", QVariant(QStringList{"49", "256"}));
    }
    void decode() {
        QFETCH(QVariant, stored);
        QFETCH(QString, outcome);
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        const auto decoded = KeyboardShortcutCodec::decode(stored);
        if (outcome == u"unusable") {
            QVERIFY(!decoded);
            QVERIFY(!decoded.error().isEmpty());
            return;
        }
        QVERIFY2(decoded, decoded ? "" : qPrintable(decoded.error()));
        if (outcome == u"none") {
            QVERIFY(!decoded->has_value());
        } else {
            QVERIFY(decoded->has_value());
            QCOMPARE(**decoded, (KeyboardShortcut{keyCode, modifiers}));
        }
    }

    void encode_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("json");
        QTest::newRow("ctrl shift space")
            << 49 << (control | shift) << R"({"carbonKeyCode":49,"carbonModifiers":4608})";
        QTest::newRow("cmd shift R")
            << 15 << (cmd | shift) << R"({"carbonKeyCode":15,"carbonModifiers":768})";
        QTest::newRow("A alone") << 0 << 0 << R"({"carbonKeyCode":0,"carbonModifiers":0})";
    }
    void encode() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, json);
        QCOMPARE(KeyboardShortcutCodec::encode({keyCode, modifiers}), json);
        QCOMPARE(KeyboardShortcutCodec::cleared(), QVariant(false));
    }

    void everyKeyAndModifierSetRoundTripsThroughJson() {
        for (const ShortcutKey& key : ShortcutKeyTable::keys()) {
            for (int bits = 0; bits < 16; ++bits) {
                const int modifiers = (bits & 1 ? cmd : 0) | (bits & 2 ? shift : 0) |
                                      (bits & 4 ? option : 0) | (bits & 8 ? control : 0);
                const KeyboardShortcut shortcut{key.carbonKeyCode, modifiers};
                const auto decoded =
                    KeyboardShortcutCodec::decode(KeyboardShortcutCodec::encode(shortcut));
                QVERIFY(decoded && decoded->has_value());
                QCOMPARE(**decoded, shortcut);
            }
        }
    }

    void keyTableRoundTripsEveryKey() {
        const auto keys = ShortcutKeyTable::keys();
        QCOMPARE(keys.size(), std::size_t(73));
        QSet<int> carbonCodes, xkbCodes, qtKeys;
        QSet<QString> labels;
        for (const ShortcutKey& key : keys) {
            carbonCodes.insert(key.carbonKeyCode);
            xkbCodes.insert(int(key.xkbKeyCode));
            qtKeys.insert(key.qtKey);
            labels.insert(QString::fromLatin1(key.label));
            QCOMPARE(ShortcutKeyTable::fromCarbon(key.carbonKeyCode)->xkbKeyCode, key.xkbKeyCode);
            QCOMPARE(ShortcutKeyTable::fromXkbKeyCode(key.xkbKeyCode)->carbonKeyCode,
                     key.carbonKeyCode);
            QCOMPARE(ShortcutKeyTable::fromQtKey(key.qtKey)->carbonKeyCode, key.carbonKeyCode);
        }
        // One row per key in every column.
        QCOMPARE(carbonCodes.size(), qsizetype(keys.size()));
        QCOMPARE(xkbCodes.size(), qsizetype(keys.size()));
        QCOMPARE(qtKeys.size(), qsizetype(keys.size()));
        QCOMPARE(labels.size(), qsizetype(keys.size()));
    }

    // The same physical key on both sides, checked against the two
    // platforms' own numbers rather than against the table itself.
    void keyPositions_data() {
        QTest::addColumn<int>("carbon");
        QTest::addColumn<int>("xkb");
        QTest::newRow("A") << 0x00 << 38;
        QTest::newRow("R") << 15 << 27;
        QTest::newRow("P") << 35 << 33;
        QTest::newRow("C") << 8 << 54;
        QTest::newRow("Z") << 0x06 << 52;
        QTest::newRow("Q") << 0x0C << 24;
        QTest::newRow("1") << 0x12 << 10;
        QTest::newRow("0") << 0x1D << 19;
        QTest::newRow("grave") << 0x32 << 49;
        QTest::newRow("backslash") << 0x2A << 51;
        QTest::newRow("Space") << 49 << 65;
        QTest::newRow("Return") << 0x24 << 36;
        QTest::newRow("Tab") << 0x30 << 23;
        QTest::newRow("Escape") << 0x35 << 9;
        QTest::newRow("Delete is Backspace") << 0x33 << 22;
        QTest::newRow("Forward delete") << 0x75 << 119;
        QTest::newRow("F1") << 0x7A << 67;
        QTest::newRow("F10") << 0x6D << 76;
        QTest::newRow("F11") << 0x67 << 95;
        QTest::newRow("F12") << 0x6F << 96;
        QTest::newRow("Left") << 0x7B << 113;
        QTest::newRow("Up") << 0x7E << 111;
        QTest::newRow("Home") << 0x73 << 110;
        QTest::newRow("Page down") << 0x79 << 117;
    }
    void keyPositions() {
        QFETCH(int, carbon);
        QFETCH(int, xkb);
        QCOMPARE(int(ShortcutKeyTable::fromCarbon(carbon)->xkbKeyCode), xkb);
    }

    void qtKeysWithoutScanCode_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("carbon"); // -1: none
        QTest::newRow("P") << int(Qt::Key_P) << 35;
        QTest::newRow("shifted 1") << int(Qt::Key_Exclam) << 0x12;
        QTest::newRow("shifted slash") << int(Qt::Key_Question) << 0x2C;
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << 0x30;
        QTest::newRow("a modifier alone") << int(Qt::Key_Control) << -1;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << -1;
        QTest::newRow("unknown") << 0 << -1;
    }
    void qtKeysWithoutScanCode() {
        QFETCH(int, qtKey);
        QFETCH(int, carbon);
        const auto key = ShortcutKeyTable::fromQtKey(qtKey);
        QCOMPARE(key ? key->carbonKeyCode : -1, carbon);
    }

    void modifiersRoundTrip() {
        for (int bits = 0; bits < 16; ++bits) {
            const int carbon = (bits & 1 ? cmd : 0) | (bits & 2 ? shift : 0) |
                               (bits & 4 ? option : 0) | (bits & 8 ? control : 0);
            QVERIFY(ShortcutModifiers::isKnown(carbon));
            QCOMPARE(ShortcutModifiers::fromQt(ShortcutModifiers::toQt(carbon)), carbon);
        }
        QCOMPARE(ShortcutModifiers::toQt(cmd), Qt::KeyboardModifiers(Qt::MetaModifier));
        QCOMPARE(ShortcutModifiers::toQt(control), Qt::KeyboardModifiers(Qt::ControlModifier));
        QCOMPARE(ShortcutModifiers::toQt(option), Qt::KeyboardModifiers(Qt::AltModifier));
        QCOMPARE(ShortcutModifiers::fromQt(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0);
        QVERIFY(!ShortcutModifiers::isKnown(0x0400)); // Caps Lock
        QVERIFY(!ShortcutModifiers::isKnown(cmd | 0x2000));
    }

    void text_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("ctrl shift space") << 49 << (shift | control) << "Ctrl+Shift+Space";
        QTest::newRow("fixed order")
            << 35 << (cmd | shift | option | control) << "Ctrl+Alt+Shift+Super+P";
        QTest::newRow("super shift R") << 15 << (cmd | shift) << "Shift+Super+R";
        QTest::newRow("alt C") << 8 << option << "Alt+C";
        QTest::newRow("no modifier") << 0x7A << 0 << "F1";
        QTest::newRow("punctuation") << 0x2C << control << "Ctrl+/";
        QTest::newRow("page up") << 0x74 << option << "Alt+PgUp";
        QTest::newRow("unknown key") << 200 << cmd << "";
        QTest::newRow("unknown bits") << 49 << 0x0400 << "";
    }
    void text() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QCOMPARE((KeyboardShortcut{keyCode, modifiers}).text(), text);
    }
};

QTEST_GUILESS_MAIN(KeyboardShortcutCodecTest)
#include "KeyboardShortcutCodecTest.moc"
