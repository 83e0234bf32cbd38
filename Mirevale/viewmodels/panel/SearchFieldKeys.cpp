#include "viewmodels/panel/SearchFieldKeys.hpp"

namespace mirevale::SearchFieldKeys {
namespace {

enum class Position { other, p, r, c };

Position positionOf(int key, quint32 scanCode) {
    if (scanCode != 0) {
        switch (scanCode) {
        case pPosition:
            return Position::p;
        case rPosition:
            return Position::r;
        case cPosition:
            return Position::c;
        default:
            return Position::other;
        }
    }
    switch (key) {
    case Qt::Key_P:
        return Position::p;
    case Qt::Key_R:
        return Position::r;
    case Qt::Key_C:
        return Position::c;
    default:
        return Position::other;
    }
}

Action command(SearchBarCommand command) {
    return {Kind::command, command};
}

} // namespace

Action classify(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode,
                bool hasSelection) {
    if (type != QEvent::KeyPress)
        return {};

    // Ctrl shortcuts come first; Shift, Alt or Meta held as well change nothing.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        switch (positionOf(key, scanCode)) {
        case Position::p:
            return {Kind::pin};
        case Position::r:
            return {Kind::refresh};
        case Position::c:
            return {hasSelection ? Kind::copySelectedText : Kind::copyWhenTextNotSelected};
        case Position::other:
            return {};
        }
    }

    // The plain navigation keys; keypad keys count as the same keys. With any
    // other modifier the field keeps its own meaning (Shift+Up selects).
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    const bool plain = held == Qt::NoModifier;
    switch (key) {
    case Qt::Key_Tab:
        if (plain)
            return command(SearchBarCommand::insertTab);
        if (held == Qt::ShiftModifier)
            return command(SearchBarCommand::insertBacktab);
        return {};
    case Qt::Key_Backtab:
        // X11 reports Shift+Tab as Backtab with Shift held.
        if (plain || held == Qt::ShiftModifier)
            return command(SearchBarCommand::insertBacktab);
        return {};
    case Qt::Key_Up:
        return plain ? command(SearchBarCommand::moveUp) : Action{};
    case Qt::Key_Down:
        return plain ? command(SearchBarCommand::moveDown) : Action{};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return plain ? command(SearchBarCommand::insertNewline) : Action{};
    case Qt::Key_Escape:
        return plain ? command(SearchBarCommand::cancelOperation) : Action{};
    default:
        return {};
    }
}

} // namespace mirevale::SearchFieldKeys
