#pragma once

#include "ui/onboarding/ClosableWindow.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <memory>

namespace mirevale::ui {

// The first-run onboarding's window: "Welcome to Mirevale!", 468 x 220, with a
// close button and no other title-bar button, not resizable, above other
// windows, movable by its background. Closing it, by its button or by
// closeWindow(), tells the delegate and hides it; the window itself is kept.
class OnboardingWindow final : public QQuickWindow, public ClosableWindow {
    Q_OBJECT

public:
    static constexpr QSize contentSize{468, 220};

    // Builds the window's content for the window; the window sizes it to fill.
    using ContentFactory = std::function<std::unique_ptr<QQuickItem>(OnboardingWindow&)>;

    explicit OnboardingWindow(ContentFactory contentFactory);
    ~OnboardingWindow() override;

    QQuickItem* content() const { return content_.get(); }
    bool isClosed() const { return closed_; }

    void setDelegate(ClosableWindowDelegate* delegate) override { delegate_ = delegate; }
    bool isVisible() const override { return QQuickWindow::isVisible(); }
    void closeWindow() override;
    void center() override;
    void showAndFocus() override;
    void installContent() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void resignKey();

    ContentFactory contentFactory_;
    std::unique_ptr<QQuickItem> content_;
    ClosableWindowDelegate* delegate_ = nullptr;
    bool closed_ = false;
};

} // namespace mirevale::ui
