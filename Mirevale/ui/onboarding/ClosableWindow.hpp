#pragma once

namespace mirevale::ui {

// Told when a closable window loses the keyboard focus and when it closes.
class ClosableWindowDelegate {
public:
    // The window stopped holding the keyboard focus, or was hidden: a window
    // the window manager never gave the focus still reports its hiding.
    virtual void windowDidResignKey() = 0;
    // The window closes, by its close button or by closeWindow(); once.
    virtual void windowWillClose() = 0;

protected:
    ~ClosableWindowDelegate() = default;
};

// What the onboarding's controllers need of their window: a titled window
// with a close button that is shown once, hidden by its views and then closed.
// A closed window is hidden and stays closed.
class ClosableWindow {
public:
    virtual ~ClosableWindow() = default;

    virtual void setDelegate(ClosableWindowDelegate* delegate) = 0;
    virtual bool isVisible() const = 0;
    // Closes the window as its close button does; nothing when it is closed.
    virtual void closeWindow() = 0;
    // Moves the window to the middle of its screen.
    virtual void center() = 0;
    // Shows the window above the others and asks for the keyboard focus; the
    // window manager may refuse it.
    virtual void showAndFocus() = 0;
    // Builds the window's views; until then it is empty.
    virtual void installContent() = 0;
};

} // namespace mirevale::ui
