#pragma once

#include "core/logging/LogEntry.hpp"

namespace mirevale {

// Where rendered log messages go. Used from the main thread and the
// background pool at once, so implementations are thread-safe.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

} // namespace mirevale
