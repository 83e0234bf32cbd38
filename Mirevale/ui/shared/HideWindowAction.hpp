#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace mirevale::ui {

// How a view hides the window that shows it: hide the window, then take the
// keyboard focus off the control that held it. Holds the window weakly, so the
// views that carry it never keep a window alive; without a window, or once the
// window is gone, it does nothing.
class HideWindowAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each window installs its own.")

public:
    explicit HideWindowAction(QQuickWindow* window = nullptr, QObject* parent = nullptr);

    Q_INVOKABLE void callAsFunction() const;
    void operator()() const { callAsFunction(); }

    // The second step of hiding any window: no control keeps the keyboard focus.
    static void clearFocus(QQuickWindow& window);

private:
    QPointer<QQuickWindow> window_;
};

} // namespace mirevale::ui
