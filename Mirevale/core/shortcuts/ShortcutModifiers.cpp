#include "core/shortcuts/ShortcutModifiers.hpp"

#include <array>

namespace mirevale {

namespace {

struct ModifierRow {
    int carbon;
    Qt::KeyboardModifier qt;
    const char* label;
};

// The display order.
constexpr std::array rows{
    ModifierRow{ShortcutModifiers::control, Qt::ControlModifier, "Ctrl"},
    ModifierRow{ShortcutModifiers::option, Qt::AltModifier, "Alt"},
    ModifierRow{ShortcutModifiers::shift, Qt::ShiftModifier, "Shift"},
    ModifierRow{ShortcutModifiers::command, Qt::MetaModifier, "Super"},
};

} // namespace

int ShortcutModifiers::fromQt(Qt::KeyboardModifiers modifiers) {
    int carbon = 0;
    for (const ModifierRow& row : rows) {
        if (modifiers.testFlag(row.qt))
            carbon |= row.carbon;
    }
    return carbon;
}

Qt::KeyboardModifiers ShortcutModifiers::toQt(int carbonModifiers) {
    Qt::KeyboardModifiers modifiers;
    for (const ModifierRow& row : rows) {
        if (carbonModifiers & row.carbon)
            modifiers |= row.qt;
    }
    return modifiers;
}

QString ShortcutModifiers::text(int carbonModifiers) {
    QString text;
    for (const ModifierRow& row : rows) {
        if (carbonModifiers & row.carbon)
            text += QLatin1StringView(row.label) + u'+';
    }
    return text;
}

} // namespace mirevale
