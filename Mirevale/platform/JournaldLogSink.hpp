#pragma once

#include "core/LogSink.hpp"

namespace mirevale::platform {

// The system log: journald, with the subsystem and category as fields of
// their own (journalctl SUBSYSTEM=app.mirevale.Mirevale CATEGORY=search).
class JournaldLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;
};

} // namespace mirevale::platform
