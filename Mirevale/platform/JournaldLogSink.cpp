#include "platform/JournaldLogSink.hpp"

#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

namespace mirevale::platform {

void JournaldLogSink::write(const LogEntry& entry) {
    const QByteArray message = entry.message.toUtf8();
    const QByteArray subsystem = entry.subsystem.toUtf8();
    const QByteArray category = entry.category.toUtf8();
    // Without a journal (a bare container) the message is lost; logging never fails the caller.
    sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", static_cast<int>(entry.level),
                    "SUBSYSTEM=%s", subsystem.constData(), "CATEGORY=%s", category.constData(),
                    nullptr);
}

} // namespace mirevale::platform
