#include "platform/process/JournaldLogSink.hpp"

#include <QtGlobal>
#include <cstdio>

#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

namespace mirevale::platform {
namespace {

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::notice:
        return "default";
    case LogLevel::error:
        return "error";
    }
    return "default";
}

} // namespace

bool JournaldLogSink::echoRequested() {
    return qEnvironmentVariableIntValue(echoSwitch) == 1;
}

JournaldLogSink::JournaldLogSink(bool echoToStderr)
    : echoToStderr_(echoToStderr) {}

void JournaldLogSink::write(const LogEntry& entry) {
    const QByteArray message = entry.message.toUtf8();
    const QByteArray subsystem = entry.subsystem.toUtf8();
    const QByteArray category = entry.category.toUtf8();
    // Without a journal (a bare container) the message is lost; logging never fails the caller.
    sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", static_cast<int>(entry.level),
                    "SUBSYSTEM=%s", subsystem.constData(), "CATEGORY=%s", category.constData(),
                    nullptr);
    // One call per line, so lines from several threads do not mix.
    if (echoToStderr_)
        std::fprintf(stderr, "[%s] %s: %s\n", category.constData(), levelName(entry.level),
                     message.constData());
}

} // namespace mirevale::platform
