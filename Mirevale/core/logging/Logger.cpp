#include "core/logging/Logger.hpp"

#include "core/logging/LogFormat.hpp"

#include <span>

namespace mirevale {

Logger::Logger(QString subsystem, QString category, std::shared_ptr<LogSink> sink)
    : subsystem_(std::move(subsystem))
    , category_(std::move(category))
    , sink_(std::move(sink)) {}

void Logger::write(LogLevel level, std::string_view format,
                   std::initializer_list<LogArgument> arguments) const {
    if (!sink_)
        return;
    const QString formatText = QString::fromUtf8(format.data(), qsizetype(format.size()));
    sink_->write({subsystem_, category_, level,
                  LogFormat::render(formatText, std::span(arguments.begin(), arguments.size()))});
}

} // namespace mirevale
