#include "ui/tray/LinkLabel.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace mirevale::ui {
namespace {

// What a screen reader is told of a LinkLabel: a link with its phrase as name
// and its address as value, whose press action opens it. A plain label would
// be static text with nothing to follow.
class LinkLabelAccessible final : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* link)
        : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return link()->text();
        case QAccessible::Value:
            return link()->address().toString();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction())
            link()->activate();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    LinkLabel* link() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* linkLabelAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(LinkLabel::staticMetaObject.className()))
        return nullptr;
    auto* link = qobject_cast<LinkLabel*>(object);
    return link ? new LinkLabelAccessible(link) : nullptr;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QUrl address, QWidget* parent)
    : QLabel(text, parent)
    , address_(std::move(address)) {
    // Qt keeps one entry per factory, however often it is installed.
    QAccessible::installFactory(&linkLabelAccessible);
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::Link);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(address_.toString());
}

void LinkLabel::activate() {
    emit activated(address_);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    underline(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    underline(hasFocus());
    QLabel::leaveEvent(event);
}

void LinkLabel::focusInEvent(QFocusEvent* event) {
    underline(true);
    QLabel::focusInEvent(event);
}

void LinkLabel::focusOutEvent(QFocusEvent* event) {
    underline(underMouse());
    QLabel::focusOutEvent(event);
}

void LinkLabel::underline(bool on) {
    QFont underlined = font();
    underlined.setUnderline(on);
    setFont(underlined);
}

} // namespace mirevale::ui
