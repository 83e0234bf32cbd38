#include "ui/onboarding/OnboardingWindow.hpp"

#include "ui/shared/PanelDragArea.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace mirevale::ui {

OnboardingWindow::OnboardingWindow(ContentFactory contentFactory)
    : contentFactory_(std::move(contentFactory)) {
    // A title with a close button only; fixed size leaves nothing to resize or maximise.
    setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
             Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Welcome to Mirevale!"));
    resize(contentSize);
    setMinimumSize(contentSize);
    setMaximumSize(contentSize);
    setColor(QGuiApplication::palette().color(QPalette::Window));

    // Under the content, so that presses no control takes move the window.
    auto* dragArea = new PanelDragArea(contentItem());
    dragArea->setZ(-1);
    dragArea->setSize(contentSize);

    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive())
            resignKey();
    });
    connect(this, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            resignKey();
    });
}

OnboardingWindow::~OnboardingWindow() {
    // QWindow's own destructor hides the window and so signals again, when
    // this part of the object is already gone.
    disconnect(this, nullptr, this, nullptr);
    delegate_ = nullptr;
    content_.reset();
}

void OnboardingWindow::closeWindow() {
    if (closed_)
        return;
    closed_ = true;
    if (delegate_)
        delegate_->windowWillClose();
    hide();
}

void OnboardingWindow::center() {
    const QScreen* const display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!display)
        return;
    const QRect area = display->availableGeometry();
    setPosition(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void OnboardingWindow::showAndFocus() {
    show();
    raise();
    requestActivate();
}

void OnboardingWindow::installContent() {
    content_.reset();
    content_ = contentFactory_(*this);
    if (!content_)
        return;
    content_->setParentItem(contentItem());
    content_->setSize(contentSize);
    content_->setFocus(true);
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
    // Qt would destroy the native window and, in some set-ups, end the
    // application with its last window; the window is only hidden instead.
    event->ignore();
    closeWindow();
}

void OnboardingWindow::resignKey() {
    if (delegate_)
        delegate_->windowDidResignKey();
}

} // namespace mirevale::ui
