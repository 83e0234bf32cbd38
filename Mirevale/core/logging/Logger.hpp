#pragma once

#include "core/logging/LogArgument.hpp"
#include "core/logging/LogLevel.hpp"
#include "core/logging/LogSink.hpp"

#include <QString>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace mirevale {

// A logger of one subsystem and category. Messages use the system log's
// privacy marks (see LogFormat): only values marked public are written.
// Immutable, so it is shared freely between threads.
class Logger {
public:
    Logger(QString subsystem, QString category, std::shared_ptr<LogSink> sink);

    const QString& subsystem() const { return subsystem_; }
    const QString& category() const { return category_; }

    template <class... Args> void debug(std::string_view format, const Args&... args) const {
        write(LogLevel::debug, format, {LogArgument(args)...});
    }
    template <class... Args> void info(std::string_view format, const Args&... args) const {
        write(LogLevel::info, format, {LogArgument(args)...});
    }
    // The system log's default level.
    template <class... Args> void notice(std::string_view format, const Args&... args) const {
        write(LogLevel::notice, format, {LogArgument(args)...});
    }
    template <class... Args> void error(std::string_view format, const Args&... args) const {
        write(LogLevel::error, format, {LogArgument(args)...});
    }

    void write(LogLevel level, std::string_view format,
               std::initializer_list<LogArgument> arguments) const;

private:
    QString subsystem_;
    QString category_;
    std::shared_ptr<LogSink> sink_;
};

} // namespace mirevale
