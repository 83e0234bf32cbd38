#pragma once

#include "core/logging/LogLevel.hpp"

#include <QString>

namespace mirevale {

// One message as it leaves a logger: already rendered, private values hidden.
struct LogEntry {
    QString subsystem;
    QString category;
    LogLevel level;
    QString message;

    bool operator==(const LogEntry&) const = default;
};

} // namespace mirevale
