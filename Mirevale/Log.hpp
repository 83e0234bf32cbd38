#pragma once

#include "platform/LogSink.hpp"
#include "platform/Logger.hpp"

#include <QString>
#include <memory>

namespace mirevale {

// The application's loggers, one per category, all under the bundle identifier
// as subsystem, writing to the system log. Parts that are tested take a Logger
// and are given one over a capturing sink through the overloads with a sink.
class Log {
public:
    Log() = delete;

    static QString subsystem();

    static const platform::Logger& general();    // the application shell
    static const platform::Logger& search();     // search panel, loaders, pins
    static const platform::Logger& accounts();   // account store, adding accounts
    static const platform::Logger& onboarding(); // first-run flow

    static platform::Logger general(std::shared_ptr<platform::LogSink> sink);
    static platform::Logger search(std::shared_ptr<platform::LogSink> sink);
    static platform::Logger accounts(std::shared_ptr<platform::LogSink> sink);
    static platform::Logger onboarding(std::shared_ptr<platform::LogSink> sink);

private:
    static const std::shared_ptr<platform::LogSink>& systemLog();
};

} // namespace mirevale
