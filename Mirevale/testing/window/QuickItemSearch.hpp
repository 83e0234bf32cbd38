#pragma once

#include <QQuickItem>
#include <QString>

namespace mirevale::testing {

// The first item named `objectName` in the visual tree under `item`: items a
// view makes need not be its QObject children, so findChild() can miss them.
inline QQuickItem* findItem(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

} // namespace mirevale::testing
