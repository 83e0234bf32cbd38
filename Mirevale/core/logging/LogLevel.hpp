#pragma once

namespace mirevale {

// The four levels the application logs at, valued as syslog priorities.
// "notice" is the system log's default level.
enum class LogLevel { debug = 7, info = 6, notice = 5, error = 3 };

} // namespace mirevale
