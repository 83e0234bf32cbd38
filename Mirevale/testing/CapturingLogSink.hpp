#pragma once

#include "core/logging/LogSink.hpp"

#include <QList>
#include <mutex>

namespace mirevale::testing {

// Keeps every entry written to it, for tests.
class CapturingLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;

    QList<LogEntry> entries() const;
    QStringList messages() const;
    // The messages written at that level.
    QStringList messages(LogLevel level) const;
    void clear();

private:
    mutable std::mutex mutex_;
    QList<LogEntry> entries_;
};

} // namespace mirevale::testing
