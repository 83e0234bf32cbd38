#include "viewmodels/panel/SearchFieldKeys.hpp"

#include <QtTest>

using namespace mirevale;
using SearchFieldKeys::Action;
using SearchFieldKeys::Kind;

Q_DECLARE_METATYPE(Kind)

namespace {

// X11 key codes of a few more positions (evdev), for the rows below.
constexpr quint32 aPosition = 38;
constexpr quint32 vPosition = 55;
constexpr quint32 xPosition = 53;
constexpr quint32 zPosition = 52;
constexpr quint32 lPosition = 46;

// Qt names a letter key by its capital's code point.
constexpr int cyrillicZe = 0x0417; // З
constexpr int cyrillicKa = 0x041A; // К
constexpr int cyrillicEs = 0x0421; // С

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;

} // namespace

class SearchFieldKeysTest : public QObject {
    Q_OBJECT

private slots:
    // Event type, key, modifiers, native scan code and whether text is selected
    // -> what the key does.
    void classify_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<SearchBarCommand>("command");

        const int press = QEvent::KeyPress;
        const int release = QEvent::KeyRelease;
        const auto row = [&](const char* name, int type, int key, Qt::KeyboardModifiers modifiers,
                             quint32 scanCode, bool hasSelection, Kind kind,
                             SearchBarCommand command = SearchBarCommand::insertTab) {
            QTest::newRow(name) << type << key << modifiers << scanCode << hasSelection << kind
                                << command;
        };
        using enum Kind;
        using C = SearchBarCommand;

        // The three shortcuts by position, on a US layout.
        row("Ctrl+P", press, Qt::Key_P, ctrl, SearchFieldKeys::pPosition, false, pin);
        row("Ctrl+R", press, Qt::Key_R, ctrl, SearchFieldKeys::rPosition, false, refresh);
        row("Ctrl+C, nothing selected", press, Qt::Key_C, ctrl, SearchFieldKeys::cPosition, false,
            copyWhenTextNotSelected);
        row("Ctrl+C, text selected", press, Qt::Key_C, ctrl, SearchFieldKeys::cPosition, true,
            copySelectedText);
        row("Ctrl+P, text selected", press, Qt::Key_P, ctrl, SearchFieldKeys::pPosition, true, pin);
        // Other modifiers held as well change nothing.
        row("Shift+Ctrl+P", press, Qt::Key_P, ctrl | shift, SearchFieldKeys::pPosition, false, pin);
        row("Alt+Ctrl+R", press, Qt::Key_R, ctrl | alt, SearchFieldKeys::rPosition, false, refresh);
        row("Meta+Ctrl+C", press, Qt::Key_C, ctrl | Qt::MetaModifier, SearchFieldKeys::cPosition,
            false, copyWhenTextNotSelected);
        // A Russian layout types other letters at those positions.
        row("Ctrl+З at P", press, cyrillicZe, ctrl, SearchFieldKeys::pPosition, false, pin);
        row("Ctrl+К at R", press, cyrillicKa, ctrl, SearchFieldKeys::rPosition, false, refresh);
        row("Ctrl+С at C", press, cyrillicEs, ctrl, SearchFieldKeys::cPosition, false,
            copyWhenTextNotSelected);
        // Dvorak: L sits where P is, and P where R is. Position decides.
        row("Dvorak Ctrl+L at P", press, Qt::Key_L, ctrl, SearchFieldKeys::pPosition, false, pin);
        row("Dvorak Ctrl+P at R", press, Qt::Key_P, ctrl, SearchFieldKeys::rPosition, false,
            refresh);
        row("Dvorak Ctrl+P at L", press, Qt::Key_P, ctrl, lPosition, false, passThrough);
        // Without a scan code the key's value decides.
        row("Ctrl+P, no scan code", press, Qt::Key_P, ctrl, 0, false, pin);
        row("Ctrl+R, no scan code", press, Qt::Key_R, ctrl, 0, false, refresh);
        row("Ctrl+C, no scan code", press, Qt::Key_C, ctrl, 0, false, copyWhenTextNotSelected);
        row("Ctrl+З, no scan code", press, cyrillicZe, ctrl, 0, false, passThrough);

        // Everything else edits the field.
        row("P", press, Qt::Key_P, none, SearchFieldKeys::pPosition, false, passThrough);
        row("Shift+P", press, Qt::Key_P, shift, SearchFieldKeys::pPosition, false, passThrough);
        row("Alt+P", press, Qt::Key_P, alt, SearchFieldKeys::pPosition, false, passThrough);
        row("Meta+P", press, Qt::Key_P, Qt::MetaModifier, SearchFieldKeys::pPosition, false,
            passThrough);
        row("Ctrl+P released", release, Qt::Key_P, ctrl, SearchFieldKeys::pPosition, false,
            passThrough);
        row("Ctrl+V", press, Qt::Key_V, ctrl, vPosition, false, passThrough);
        row("Ctrl+A", press, Qt::Key_A, ctrl, aPosition, false, passThrough);
        row("Ctrl+X", press, Qt::Key_X, ctrl, xPosition, true, passThrough);
        row("Ctrl+Z", press, Qt::Key_Z, ctrl, zPosition, false, passThrough);
        row("Ctrl+Shift+Z", press, Qt::Key_Z, ctrl | shift, zPosition, false, passThrough);
        row("Ctrl+V, no scan code", press, Qt::Key_V, ctrl, 0, false, passThrough);

        // The six field commands.
        row("Tab", press, Qt::Key_Tab, none, 23, false, command, C::insertTab);
        row("Shift+Tab as Backtab", press, Qt::Key_Backtab, shift, 23, false, command,
            C::insertBacktab);
        row("Shift+Tab", press, Qt::Key_Tab, shift, 23, false, command, C::insertBacktab);
        row("Up", press, Qt::Key_Up, none, 111, false, command, C::moveUp);
        row("Down", press, Qt::Key_Down, none, 116, false, command, C::moveDown);
        row("keypad Down", press, Qt::Key_Down, keypad, 88, false, command, C::moveDown);
        row("Return", press, Qt::Key_Return, none, 36, true, command, C::insertNewline);
        row("keypad Enter", press, Qt::Key_Enter, keypad, 104, false, command, C::insertNewline);
        row("Escape", press, Qt::Key_Escape, none, 9, true, command, C::cancelOperation);
        // With other modifiers they keep the field's own meaning.
        row("Shift+Up", press, Qt::Key_Up, shift, 111, false, passThrough);
        row("Ctrl+Down", press, Qt::Key_Down, ctrl, 116, false, passThrough);
        row("Ctrl+Tab", press, Qt::Key_Tab, ctrl, 23, false, passThrough);
        row("Alt+Return", press, Qt::Key_Return, alt, 36, false, passThrough);
        row("Shift+Escape", press, Qt::Key_Escape, shift, 9, false, passThrough);
        row("Escape released", release, Qt::Key_Escape, none, 9, false, passThrough);
    }

    void classify() {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(bool, hasSelection);
        QFETCH(Kind, kind);
        QFETCH(SearchBarCommand, command);

        const Action action =
            SearchFieldKeys::classify(QEvent::Type(type), key, modifiers, scanCode, hasSelection);
        QCOMPARE(int(action.kind), int(kind));
        if (kind == Kind::command)
            QCOMPARE(action.command, command);
    }
};

QTEST_GUILESS_MAIN(SearchFieldKeysTest)
#include "SearchFieldKeysTest.moc"
