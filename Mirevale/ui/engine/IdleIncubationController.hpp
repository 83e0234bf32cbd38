#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

namespace mirevale::ui {

// Makes the objects of views built asynchronously (ViewIncubation) a slice at
// a time, one slice per turn of the event loop, so that what else arrives
// meanwhile (a tray click, a D-Bus call, the shortcut) waits at most a slice.
// Install it on an engine with QQmlEngine::setIncubationController.
class IdleIncubationController final : public QObject, public QQmlIncubationController {
    Q_OBJECT

public:
    static constexpr int sliceMs = 4;

    explicit IdleIncubationController(QObject* parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    QTimer turn_;
};

} // namespace mirevale::ui
