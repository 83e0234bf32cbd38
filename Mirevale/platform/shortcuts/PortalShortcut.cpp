#include "platform/shortcuts/PortalShortcut.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

#include <QDBusMetaType>
#include <array>

namespace mirevale::platform {

namespace {

struct ModifierName {
    int carbon;
    const char* name;
};

// The XDG shortcuts format's order, which is also the order of our own texts.
constexpr std::array modifierNames{
    ModifierName{ShortcutModifiers::control, "CTRL"},
    ModifierName{ShortcutModifiers::option, "ALT"},
    ModifierName{ShortcutModifiers::shift, "SHIFT"},
    ModifierName{ShortcutModifiers::command, "LOGO"},
};

} // namespace

QString PortalShortcut::trigger(const KeyboardShortcut& shortcut) {
    const auto key = ShortcutKeyTable::fromCarbon(shortcut.carbonKeyCode);
    if (!key)
        return {};
    QString trigger;
    for (const ModifierName& modifier : modifierNames) {
        if (shortcut.carbonModifiers & modifier.carbon)
            trigger += QLatin1StringView(modifier.name) + u'+';
    }
    return trigger + QLatin1StringView(key->keysym);
}

void PortalShortcut::registerTypes() {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace mirevale::platform
