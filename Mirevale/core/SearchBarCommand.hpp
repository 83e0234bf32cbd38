#pragma once

#include <QString>

namespace mirevale {

// The text-field commands the search field passes on to the panel.
enum class SearchBarCommand {
    insertTab,
    insertBacktab,
    moveUp,
    moveDown,
    insertNewline,
    cancelOperation
};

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
