#pragma once

#include "core/logging/LogSink.hpp"

namespace mirevale::platform {

// The system log: journald, with the subsystem and category as fields of
// their own (journalctl SUBSYSTEM=app.mirevale.Mirevale CATEGORY=search).
// It can also echo each message to standard error, one line each, for tests
// and for reading the log where the journal cannot be read.
class JournaldLogSink final : public LogSink {
public:
    // The environment switch that turns the echo on: MIREVALE_LOG_STDERR=1.
    static constexpr char echoSwitch[] = "MIREVALE_LOG_STDERR";
    static bool echoRequested();

    explicit JournaldLogSink(bool echoToStderr = false);

    void write(const LogEntry& entry) override;

private:
    bool echoToStderr_;
};

} // namespace mirevale::platform
