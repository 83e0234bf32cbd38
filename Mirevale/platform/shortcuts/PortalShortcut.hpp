#pragma once

#include "core/shortcuts/KeyboardShortcut.hpp"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace mirevale::platform {

// One shortcut as the desktop portal's GlobalShortcuts interface passes it:
// its id and its properties ("description", "preferred_trigger" going out,
// "description", "trigger_description" coming back), a (sa{sv}) on the bus.
struct PortalShortcut {
    QString id;
    QVariantMap properties;

    // The combination as the XDG shortcuts format writes triggers:
    // modifiers CTRL, ALT, SHIFT, LOGO, then the key's symbol on the base
    // layer, joined by "+", as in "CTRL+SHIFT+space".
    static QString trigger(const KeyboardShortcut& shortcut);
    // Registers the types with the D-Bus type system; before the first call.
    static void registerTypes();
};

using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

} // namespace mirevale::platform

Q_DECLARE_METATYPE(mirevale::platform::PortalShortcut)
Q_DECLARE_METATYPE(mirevale::platform::PortalShortcutList)
