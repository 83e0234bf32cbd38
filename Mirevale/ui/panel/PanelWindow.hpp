#pragma once

#include <QPoint>
#include <QSize>

namespace mirevale::ui {

// Told when the panel takes keyboard focus or loses it.
class PanelWindowDelegate {
public:
    virtual void windowDidBecomeKey() = 0;
    virtual void windowDidResignKey() = 0;

protected:
    ~PanelWindowDelegate() = default;
};

// What the search panel's controller needs of its window. "Key" is the
// window's holding the keyboard focus; the window reports each change to its
// delegate, and losing the focus by being hidden is reported at once.
class PanelWindow {
public:
    virtual ~PanelWindow() = default;

    virtual void setDelegate(PanelWindowDelegate* delegate) = 0;
    virtual bool isVisible() const = 0;
    virtual QSize size() const = 0;
    // The top-left corner, in the desktop's coordinates.
    virtual void setPosition(QPoint position) = 0;
    // Hides the window. Hiding is always hide() and then clearFocus(): no
    // control keeps the keyboard focus while the window is away, and the views
    // give it anew when the window shows again.
    virtual void hide() = 0;
    // Takes the keyboard focus off whichever control holds it.
    virtual void clearFocus() = 0;
    // Shows the window above the others and asks for the keyboard focus; the
    // window manager may refuse it.
    virtual void showAndFocus() = 0;
    // Builds the window's views; until then it is empty.
    virtual void installContent() = 0;
};

} // namespace mirevale::ui
