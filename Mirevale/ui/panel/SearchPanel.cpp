#include "ui/panel/SearchPanel.hpp"

#include "ui/shared/HideWindowAction.hpp"
#include "ui/shared/PanelDragArea.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <qpa/qwindowsysteminterface.h>

namespace mirevale::ui {
namespace {

// The panel's background lets a little of what lies behind it show through.
constexpr qreal backgroundOpacity = 0.92;

} // namespace

SearchPanel::SearchPanel(ContentFactory contentFactory)
    : contentFactory_(std::move(contentFactory)) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Search"));
    resize(fixedSize);
    setMinimumSize(fixedSize);
    setMaximumSize(fixedSize);

    QSurfaceFormat translucent = format();
    translucent.setAlphaBufferSize(8);
    setFormat(translucent);
    QColor background = QGuiApplication::palette().color(QPalette::Window);
    background.setAlphaF(backgroundOpacity);
    setColor(background);

    // Under the content, so that presses no control takes drag the panel.
    auto* dragArea = new PanelDragArea(contentItem());
    dragArea->setZ(-1);
    dragArea->setSize(fixedSize);

    connect(this, &QWindow::activeChanged, this, &SearchPanel::updateKey);
    connect(this, &QWindow::visibleChanged, this, &SearchPanel::updateKey);
    // The focus can leave one of our menus for nowhere while the panel is under it.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &SearchPanel::updateKey);
}

SearchPanel::~SearchPanel() {
    // QWindow's own destructor hides the window and so signals again, when
    // this part of the object is already gone.
    disconnect(this, nullptr, this, nullptr);
    delegate_ = nullptr;
    content_.reset();
}

void SearchPanel::hide() {
    QQuickWindow::hide();
}

void SearchPanel::clearFocus() {
    HideWindowAction::clearFocus(*this);
}

void SearchPanel::showAndFocus() {
    emit aboutToShow();
    forgetFocusLostWhileHidden();
    show();
    raise();
    requestActivate();
}

void SearchPanel::installContent() {
    content_.reset();
    content_ = contentFactory_(*this);
    if (!content_)
        return;
    // The content draws the panel's background itself.
    setColor(Qt::transparent);
    content_->setParentItem(contentItem());
    content_->setSize(QQuickWindow::size());
    connect(contentItem(), &QQuickItem::widthChanged, content_.get(),
            [this] { content_->setWidth(contentItem()->width()); });
    connect(contentItem(), &QQuickItem::heightChanged, content_.get(),
            [this] { content_->setHeight(contentItem()->height()); });
}

void SearchPanel::closeEvent(QCloseEvent* event) {
    // The panel lives as long as the application; closing it only hides it.
    event->ignore();
    hide();
    clearFocus();
}

// Qt believes a window the X server took the focus from only after a while
// (100 ms), in case the focus comes back; until then a hidden panel still
// counts as focused. Shown again within that while, it would count as key at
// once, and lose it, and so hide, when the while ends before the server has
// given it the focus anew. A hidden window has no focus: say so now.
void SearchPanel::forgetFocusLostWhileHidden() {
    if (!QQuickWindow::isVisible() && QGuiApplication::focusWindow() == this)
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            nullptr, Qt::ActiveWindowFocusReason);
}

// Qt reports the loss of focus only once the window system says so, after the
// window is hidden; the controller counts hiding as losing the focus at once.
// A menu of ours (the tray's, opened while the panel shows) takes the keyboard
// while it is open but is no other window: the panel stays key under it, as
// under a menu of the desktop's, and has the focus again when it closes.
// Hidden, the panel would take the menu away with it.
void SearchPanel::updateKey() {
    const QWindow* const focus = QGuiApplication::focusWindow();
    const bool underOurMenu = isKey_ && focus && focus->type() == Qt::Popup;
    const bool key = QQuickWindow::isVisible() && (isActive() || underOurMenu);
    if (key == isKey_)
        return;
    isKey_ = key;
    if (!delegate_)
        return;
    if (key)
        delegate_->windowDidBecomeKey();
    else
        delegate_->windowDidResignKey();
}

} // namespace mirevale::ui
