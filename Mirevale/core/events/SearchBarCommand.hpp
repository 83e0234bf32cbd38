#pragma once

#include <QObject>
#include <QString>

namespace mirevale::searchbar {
// Registered with the meta-object system, so QML can name the commands.
Q_NAMESPACE

// The text-field commands the search field passes on to the panel.
enum class Command { insertTab, insertBacktab, moveUp, moveDown, insertNewline, cancelOperation };
Q_ENUM_NS(Command)

} // namespace mirevale::searchbar

namespace mirevale {

using SearchBarCommand = searchbar::Command;

// The command's selector name, as "insertTab:", for logs.
inline QString selectorName(SearchBarCommand command) {
    switch (command) {
    case SearchBarCommand::insertTab:
        return QStringLiteral("insertTab:");
    case SearchBarCommand::insertBacktab:
        return QStringLiteral("insertBacktab:");
    case SearchBarCommand::moveUp:
        return QStringLiteral("moveUp:");
    case SearchBarCommand::moveDown:
        return QStringLiteral("moveDown:");
    case SearchBarCommand::insertNewline:
        return QStringLiteral("insertNewline:");
    case SearchBarCommand::cancelOperation:
        return QStringLiteral("cancelOperation:");
    }
    return {};
}

} // namespace mirevale
