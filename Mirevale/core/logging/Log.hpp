#pragma once

#include "core/logging/LogSink.hpp"
#include "core/logging/Logger.hpp"

#include <QString>
#include <memory>

namespace mirevale {

// The application's loggers, one per category, all under the application id
// as subsystem. The composition root hands in the system log's sink; tests
// hand in a capturing one.
class Log {
public:
    Log() = delete;

    static QString subsystem();

    static Logger general(std::shared_ptr<LogSink> sink);
    static Logger search(std::shared_ptr<LogSink> sink);
    static Logger accounts(std::shared_ptr<LogSink> sink);
    static Logger onboarding(std::shared_ptr<LogSink> sink);
};

} // namespace mirevale
