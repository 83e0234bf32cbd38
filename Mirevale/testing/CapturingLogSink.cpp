#include "testing/CapturingLogSink.hpp"

#include <QStringList>

namespace mirevale::testing {

void CapturingLogSink::write(const LogEntry& entry) {
    const std::lock_guard lock(mutex_);
    entries_.append(entry);
}

QList<LogEntry> CapturingLogSink::entries() const {
    const std::lock_guard lock(mutex_);
    return entries_;
}

QStringList CapturingLogSink::messages() const {
    const std::lock_guard lock(mutex_);
    QStringList messages;
    for (const LogEntry& entry : entries_)
        messages.append(entry.message);
    return messages;
}

QStringList CapturingLogSink::messages(LogLevel level) const {
    const std::lock_guard lock(mutex_);
    QStringList messages;
    for (const LogEntry& entry : entries_) {
        if (entry.level == level)
            messages.append(entry.message);
    }
    return messages;
}

void CapturingLogSink::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace mirevale::testing
