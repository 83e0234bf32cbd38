#include "platform/queues/SerialQueue.hpp"

namespace mirevale::platform {

SerialQueue::SerialQueue(const QString& name)
    : queue_(1, name.toStdString(), (name.left(8) + QStringLiteral("-delays")).toStdString()) {}

void SerialQueue::async(Task task) {
    queue_.async(std::move(task));
}

void SerialQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    queue_.asyncAfter(delay, std::move(task));
}

} // namespace mirevale::platform
