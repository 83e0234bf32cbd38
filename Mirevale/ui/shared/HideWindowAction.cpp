#include "ui/shared/HideWindowAction.hpp"

#include <QQuickItem>

namespace mirevale::ui {

HideWindowAction::HideWindowAction(QQuickWindow* window, QObject* parent)
    : QObject(parent)
    , window_(window) {}

void HideWindowAction::callAsFunction() const {
    QQuickWindow* const window = window_.data();
    if (!window)
        return;
    window->hide();
    clearFocus(*window);
}

void HideWindowAction::clearFocus(QQuickWindow& window) {
    // Dropping an item's focus hands the active focus to its enclosing scope;
    // walk up until only the window's root holds it.
    QQuickItem* const root = window.contentItem();
    for (QQuickItem* focused = window.activeFocusItem(); focused && focused != root;
         focused = window.activeFocusItem()) {
        focused->setFocus(false);
        if (window.activeFocusItem() == focused)
            break; // an item that will not let go
    }
}

} // namespace mirevale::ui
