#include "ui/shared/MaskedTextAccessible.hpp"

#include <QQuickWindow>

namespace mirevale::ui {
namespace {

// The echo modes of Qt Quick's text input that mask the text.
constexpr int passwordMode = 2;
constexpr int passwordEchoOnEditMode = 3;

bool masks(const QObject& object) {
    const int mode = object.property("echoMode").toInt();
    return mode == passwordMode || mode == passwordEchoOnEditMode;
}

} // namespace

MaskedTextAccessible::MaskedTextAccessible(QQuickItem* field)
    : QAccessibleObject(field)
    , field_(field) {}

QAccessibleInterface* MaskedTextAccessible::factory(const QString&, QObject* object) {
    // Asked for each class of the object, most derived first: it answers the
    // first time. Asked as the field is made, before its echo mode is set, so
    // the field's declaring its name is what counts.
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !item->inherits("QQuickTextInput") ||
        item->metaObject()->indexOfProperty("accessibleName") < 0)
        return nullptr;
    return new MaskedTextAccessible(item);
}

QWindow* MaskedTextAccessible::window() const {
    return field() ? field()->window() : nullptr;
}

QRect MaskedTextAccessible::rect() const {
    if (!field() || !field()->window() || !field()->isVisible())
        return {};
    const QPointF scene = field()->mapToScene(QPointF(0, 0));
    return {field()->window()->mapToGlobal(scene.toPoint()),
            QSize(int(field()->width()), int(field()->height()))};
}

// The nearest enclosing item that has an accessible face, or the window.
QAccessibleInterface* MaskedTextAccessible::parent() const {
    if (!field())
        return nullptr;
    QQuickWindow* const window = field()->window();
    for (QQuickItem* item = field()->parentItem(); item; item = item->parentItem()) {
        if (window && item == window->contentItem())
            break;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item))
            return accessible;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QAccessibleInterface* MaskedTextAccessible::child(int) const {
    return nullptr;
}

int MaskedTextAccessible::childCount() const {
    return 0;
}

int MaskedTextAccessible::indexOfChild(const QAccessibleInterface*) const {
    return -1;
}

QString MaskedTextAccessible::text(QAccessible::Text kind) const {
    if (!field())
        return {};
    switch (kind) {
    case QAccessible::Name:
        return field()->property("accessibleName").toString();
    case QAccessible::Description:
        return field()->property("placeholderText").toString();
    case QAccessible::Value:
        return shownText();
    default:
        return {};
    }
}

QAccessible::Role MaskedTextAccessible::role() const {
    return QAccessible::EditableText;
}

QAccessible::State MaskedTextAccessible::state() const {
    QAccessible::State state;
    state.passwordEdit = field() && masks(*field());
    state.editable = true;
    state.focusable = true;
    state.selectableText = true;
    if (!field()) {
        state.invalid = true;
        return state;
    }
    const QQuickWindow* const window = field()->window();
    state.invisible = !window || !window->isVisible() || !field()->isVisible() ||
                      qFuzzyIsNull(field()->opacity());
    state.focused = field()->hasActiveFocus();
    state.disabled = !field()->isEnabled();
    state.readOnly = field()->property("readOnly").toBool();
    return state;
}

void* MaskedTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
    case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface*>(this);
    case QAccessible::ActionInterface:
        return static_cast<QAccessibleActionInterface*>(this);
    default:
        return nullptr;
    }
}

QString MaskedTextAccessible::shownText() const {
    if (!field())
        return {};
    const QString text = field()->property("text").toString();
    if (!masks(*field()))
        return text;
    const QString mask = field()->property("passwordCharacter").toString();
    return QString(text.size(), mask.isEmpty() ? QChar(0x2022) : mask.front());
}

void MaskedTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && field() && selectionCount() == 1) {
        *startOffset = field()->property("selectionStart").toInt();
        *endOffset = field()->property("selectionEnd").toInt();
    }
}

int MaskedTextAccessible::selectionCount() const {
    return field() && field()->property("selectionStart") != field()->property("selectionEnd") ? 1
                                                                                               : 0;
}

void MaskedTextAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void MaskedTextAccessible::removeSelection(int) {
    if (field())
        QMetaObject::invokeMethod(field(), "deselect");
}

void MaskedTextAccessible::setSelection(int, int startOffset, int endOffset) {
    if (field())
        QMetaObject::invokeMethod(field(), "select", Q_ARG(int, startOffset),
                                  Q_ARG(int, endOffset));
}

int MaskedTextAccessible::cursorPosition() const {
    return field() ? field()->property("cursorPosition").toInt() : 0;
}

void MaskedTextAccessible::setCursorPosition(int position) {
    if (field())
        field()->setProperty("cursorPosition", position);
}

QString MaskedTextAccessible::text(int startOffset, int endOffset) const {
    return shownText().mid(startOffset, endOffset - startOffset);
}

int MaskedTextAccessible::characterCount() const {
    return int(shownText().size());
}

QRect MaskedTextAccessible::characterRect(int) const {
    return {};
}

int MaskedTextAccessible::offsetAtPoint(const QPoint&) const {
    return -1;
}

void MaskedTextAccessible::scrollToSubstring(int, int) {}

QString MaskedTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

QStringList MaskedTextAccessible::actionNames() const {
    return {setFocusAction()};
}

void MaskedTextAccessible::doAction(const QString& actionName) {
    if (actionName == setFocusAction() && field())
        field()->forceActiveFocus(Qt::OtherFocusReason);
}

QStringList MaskedTextAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

} // namespace mirevale::ui
