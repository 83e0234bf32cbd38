#pragma once

#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

namespace mirevale::ui {

// What a screen reader is told of a text field that declares the property
// `accessibleName`: a text field named by it, with its placeholder as
// description; while it masks what is typed (echo mode Password or
// PasswordEchoOnEdit), a password field whose text is the mask characters the
// field shows. Qt 6.4's own answer for a masking field has no name, whatever
// Accessible.name says, and gives out the typed text itself, token and
// password included, to any client of the accessibility bus. The view engine
// installs it; a field without the property keeps Qt's own answer.
class MaskedTextAccessible final : public QAccessibleObject,
                                   public QAccessibleTextInterface,
                                   public QAccessibleActionInterface {
public:
    explicit MaskedTextAccessible(QQuickItem* field);

    // For QAccessible::installFactory: this interface for a text input that
    // declares `accessibleName`, nothing for any other object.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

    QWindow* window() const override;
    QRect rect() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The text as shown, masked while the field masks it.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QQuickItem* field() const { return field_; }
    // The field's text as it shows it: one mask character a character while it masks.
    QString shownText() const;

    QPointer<QQuickItem> field_;
};

} // namespace mirevale::ui
