#include "ui/engine/IdleIncubationController.hpp"

namespace mirevale::ui {

IdleIncubationController::IdleIncubationController(QObject* parent)
    : QObject(parent) {
    // A zero timer fires once per turn, after the events that were waiting.
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, [this] { incubateFor(sliceMs); });
}

void IdleIncubationController::incubatingObjectCountChanged(int count) {
    if (count > 0)
        turn_.start();
    else
        turn_.stop();
}

} // namespace mirevale::ui
