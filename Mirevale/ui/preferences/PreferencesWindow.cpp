#include "ui/preferences/PreferencesWindow.hpp"

#include "ui/shared/HideWindowAction.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlProperty>
#include <QScreen>

namespace mirevale::ui {

PreferencesWindow::PreferencesWindow(std::unique_ptr<QQuickItem> view)
    : view_(std::move(view)) {
    setTitle(defaultTitle);
    setColor(QGuiApplication::palette().color(QPalette::Window));
    if (!view_)
        return;
    view_->setParentItem(contentItem());
    QQmlProperty title(view_.get(), QStringLiteral("title"));
    if (title.isValid())
        title.connectNotifySignal(this, SLOT(updateTitle()));
    connect(view_.get(), &QQuickItem::implicitWidthChanged, this, &PreferencesWindow::updateSize);
    connect(view_.get(), &QQuickItem::implicitHeightChanged, this, &PreferencesWindow::updateSize);
    updateTitle();
    updateSize();
}

PreferencesWindow::~PreferencesWindow() {
    view_.reset();
}

void PreferencesWindow::bringForward() {
    // First shown in the middle of the screen; later where the user left it.
    if (!shownBefore_) {
        shownBefore_ = true;
        if (const QScreen* where = screen())
            setPosition(where->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    requestActivate();
}

void PreferencesWindow::showTab(SettingsView::Tab tab) {
    if (view_)
        view_->setProperty("selectedTab", static_cast<int>(tab));
}

void PreferencesWindow::closeEvent(QCloseEvent* event) {
    // Kept for the next opening, with its tab.
    event->ignore();
    hide();
    HideWindowAction::clearFocus(*this);
}

void PreferencesWindow::updateTitle() {
    const QString title = view_->property("title").toString();
    setTitle(title.isEmpty() ? defaultTitle : title);
}

// The view decides the size; the user does not resize it.
void PreferencesWindow::updateSize() {
    const QSize size(qCeil(view_->implicitWidth()), qCeil(view_->implicitHeight()));
    if (size.isEmpty())
        return;
    view_->setSize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
}

} // namespace mirevale::ui
